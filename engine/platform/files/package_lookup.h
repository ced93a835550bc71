#pragma once

// Where a desktop program finds its content package. One order, first match wins:
//   1. the program's own folder (a build tree: build/bin/dressup beside build/bin/Appli.pak);
//   2. each data folder, relative to the program's folder (an installed tree, PREFIX/bin/dressup
//      with PREFIX/share/dressup/Appli.pak, wherever PREFIX is, an unpacked package included).
// Relative folders keep an installed tree working after it is moved or unpacked elsewhere, so no
// absolute install prefix is compiled in.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dressup::platform {

struct PackageSearch {
  std::filesystem::path folder;              // where the package lies; empty: not found
  std::vector<std::filesystem::path> tried;  // every folder looked in, in order
  bool found() const { return !folder.empty(); }
  // "no Appli.pak in /a or /b": the message when nothing was found.
  std::string notFoundMessage(std::string_view fileName) const;
};

// Looks for `fileName` in `programFolder`, then in each of `dataFolders` (relative ones are
// taken from `programFolder`). A folder that holds something other than a regular file under
// that name does not count.
PackageSearch findPackage(std::string_view fileName, const std::filesystem::path& programFolder,
                          std::span<const std::filesystem::path> dataFolders);

// The folder of the running program, symbolic links resolved; "." when the system cannot say.
std::filesystem::path programFolder();

}  // namespace dressup::platform
