/*
 * Tries folders in order until one holds a regular file of the given name, keeping the list of
 * folders tried so that a failed search can say where it looked.
 */
#include "engine/platform/files/package_lookup.h"

#include <algorithm>

namespace dressup::platform {

namespace fs = std::filesystem;

std::string PackageSearch::notFoundMessage(std::string_view fileName) const {
  std::string message = "no " + std::string(fileName) + " in ";
  for (size_t i = 0; i < tried.size(); ++i) {
    // Three folders read as "/a, /b or /c", two as "/a or /b".
    if (i > 0) message += i + 1 == tried.size() ? " or " : ", ";
    message += tried[i].string();
  }
  return message;
}

PackageSearch findPackage(std::string_view fileName, const fs::path& programFolder,
                          std::span<const fs::path> dataFolders) {
  PackageSearch search;
  auto consider = [&](fs::path folder) {
    // From "/opt/bin" and "../share/dressup" this makes "/opt/share/dressup", working on the text
    // alone without reading the disk.
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder != folder.root_path())
      folder = folder.parent_path();  // "a/b/" and "a/b" are one folder
    if (std::find(search.tried.begin(), search.tried.end(), folder) != search.tried.end()) return;
    search.tried.push_back(folder);
    // With an error code, a folder that cannot be examined counts as not holding the file instead
    // of throwing.
    std::error_code error;
    if (!search.found() && fs::is_regular_file(folder / fileName, error)) search.folder = folder;
  };
  consider(programFolder);
  for (const fs::path& data : dataFolders)
    if (!search.found()) consider(data.is_absolute() ? data : programFolder / data);
  return search;
}

fs::path programFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error || !self.has_parent_path()) return ".";
  return self.parent_path();
}

}  // namespace dressup::platform
