#include "engine/platform/jpeg/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace dressup::platform {

namespace {

std::string describe(const std::string& what, const std::filesystem::path& path, int err) {
  return what + " " + path.string() + ": " + std::strerror(err);
}

mode_t currentUmask() {
  // umask can only be read by setting it; the program is single-threaded where this runs.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A temporary file that is removed again unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !renamed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool created() const { return created_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Returns the errno of a failed close, else 0.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }
  void renamed() { renamed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

}  // namespace

WriteResult writeFileAtomically(const std::filesystem::path& target,
                                std::span<const uint8_t> bytes) {
  if (target.empty() || !target.has_filename()) return {false, "no file name given"};

  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    return {false, target.string() + " is a folder"};
  }

  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // A hidden name, so a file manager does not show the picture before it is whole.
  TempFile temp((folder / ("." + target.filename().string() + ".XXXXXX")).string());
  if (!temp.created()) return {false, describe("cannot create a file in", folder, errno)};

  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {false, describe("cannot write", temp.path(), errno)};
    }
    written += static_cast<size_t>(n);
  }
  // mkstemp makes the file private (0600); a saved picture is an ordinary file.
  if (::fchmod(temp.fd(), 0666 & ~currentUmask()) != 0) {
    return {false, describe("cannot set the permissions of", temp.path(), errno)};
  }
  if (::fsync(temp.fd()) != 0) return {false, describe("cannot flush", temp.path(), errno)};
  if (const int err = temp.close(); err != 0) {
    return {false, describe("cannot close", temp.path(), err)};
  }
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    return {false, describe("cannot replace", target, errno)};
  }
  temp.renamed();
  return {true, {}};
}

}  // namespace dressup::platform
