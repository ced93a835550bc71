#include "engine/platform/files/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace dressup::platform {

namespace {

namespace fs = std::filesystem;

std::string describe(const std::string& what, const fs::path& path, int err) {
  return what + " " + path.string() + ": " + std::strerror(err);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // The errno of a failed close, else 0.
  int close() {
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The errno of the first failed write, else 0.
int writeAll(int fd, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<size_t>(n);
  }
  return 0;
}

// Named temporaries carry the writer's process id: "<prefix><pid>-<random>". The name is short so
// that a target whose own name is as long as the file system allows can still be saved.
constexpr std::string_view kTempPrefix = ".dressup-save-";
constexpr auto kStaleAge = std::chrono::hours(24);

std::string tempName() {
  std::random_device seed;
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%ld-%08x", static_cast<int>(kTempPrefix.size()),
                kTempPrefix.data(), static_cast<long>(::getpid()), seed());
  return name;
}

// Temporaries that a killed save left behind: their process is gone, or they are a day old (the
// process id may have been reused). Only regular files of this user are touched.
void removeStaleTemporaries(const fs::path& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kTempPrefix)) continue;
    const std::string rest(name.substr(kTempPrefix.size()));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || end == rest.c_str() || *end != '-') continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
      continue;
    }
    const bool gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    if (gone || now - modified > kStaleAge) ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

// Where a save to `target` lands: a symbolic link is followed to the file it names (which may not
// exist yet), so that the link stays a link.
bool resolveLinks(fs::path& target, std::string& error) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) {
      error = describe("cannot read the link", target, n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const fs::path next(std::string(buffer, static_cast<size_t>(n)));
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  error = describe("cannot follow", target, ELOOP);
  return false;
}

// The folder's entry for a file that was just named, flushed like the file's bytes, so that a power
// cut cannot take the name back. A failure here is not reported: the file is whole and in place,
// and some file systems take no flush of a folder.
void flushFolder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

struct Existing {
  bool exists = false;
  struct stat info {};
};

// The bytes into a new file, with the mode (and, where allowed, the owner) of the file it
// replaces, flushed to disk; why not, or empty.
std::string fill(int fd, const fs::path& target, const Existing& existing,
                 std::span<const uint8_t> bytes) {
  if (const int err = writeAll(fd, bytes)) return describe("cannot write", target, err);
  if (existing.exists) {
    // The owner first: a change of owner clears the set-id bits, which the mode then restores.
    (void)!::fchown(fd, existing.info.st_uid, existing.info.st_gid);
    if (::fchmod(fd, existing.info.st_mode & 07777) != 0)
      return describe("cannot keep the permissions of", target, errno);
  }
  if (::fsync(fd) != 0) return describe("cannot flush", target, errno);
  return {};
}

WriteResult appearedMeanwhile(const fs::path& target) {
  return {false, target.string() + " appeared while it was being saved; it was left as it is"};
}

// The bytes into a file with no name in `folder` (O_TMPFILE), which gets one only once it is
// whole. False with `unsupported` set where the file system or the kernel lacks it.
WriteResult writeUnnamed(const fs::path& folder, const fs::path& target, const Existing& existing,
                         std::span<const uint8_t> bytes, bool& unsupported) {
  unsupported = false;
#ifdef O_TMPFILE
  Fd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!fd) {
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return {false, describe("cannot create a file in", folder, errno)};
  }
  if (std::string error = fill(fd.get(), target, existing, bytes); !error.empty())
    return {false, std::move(error)};
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  if (!existing.exists) {
    // No file there: the link itself puts the whole file in place, and never replaces one that
    // appeared meanwhile.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      flushFolder(folder);
      return {true, {}};
    }
    if (errno == EEXIST) return appearedMeanwhile(target);
    unsupported = errno == ENOENT;  // no /proc
    return {false, describe("cannot create", target, errno)};
  }
  // Replacing: a whole file under a short name, renamed over the target at once. A kill between
  // the two leaves that name, which the next save here removes.
  const fs::path temp = folder / tempName();
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    unsupported = errno == ENOENT;
    return {false, describe("cannot create a file in", folder, errno)};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return {false, describe("cannot replace", target, err)};
  }
  flushFolder(folder);
  return {true, {}};
#else
  (void)folder, (void)target, (void)existing, (void)bytes;
  unsupported = true;
  return {false, "no unnamed files here"};
#endif
}

// Gives the whole file at `temp` the name `target` unless something has that name by now; the
// errno of a failure, EEXIST for a file that appeared. `temp` is gone on success.
int nameWithoutReplacing(const fs::path& temp, const fs::path& target) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without that rename: a second name, which never replaces, then the first goes.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Nor hard links (FAT): no check can be atomic there; the last look is as close as it gets.
  if (::access(target.c_str(), F_OK) == 0) return EEXIST;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// The same through a short named temporary, removed on every failure.
WriteResult writeNamed(const fs::path& folder, const fs::path& target, const Existing& existing,
                       std::span<const uint8_t> bytes) {
  const fs::path temp = folder / tempName();
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return {false, describe("cannot create a file in", folder, errno)};
  struct Remove {
    const fs::path& path;
    bool keep = false;
    ~Remove() {
      if (!keep) ::unlink(path.c_str());
    }
  } remove{temp};
  if (std::string error = fill(fd.get(), target, existing, bytes); !error.empty())
    return {false, std::move(error)};
  if (const int err = fd.close()) return {false, describe("cannot close", temp, err)};
  if (existing.exists) {
    if (::rename(temp.c_str(), target.c_str()) != 0)
      return {false, describe("cannot replace", target, errno)};
  } else if (const int err = nameWithoutReplacing(temp, target); err == EEXIST) {
    return appearedMeanwhile(target);
  } else if (err != 0) {
    return {false, describe("cannot create", target, err)};
  }
  remove.keep = true;
  flushFolder(folder);
  return {true, {}};
}

// Old bytes kept in memory for putting back are at most this many; a picture is far smaller.
constexpr off_t kMaxKeptBytes = 256 << 20;

// The bytes `fd` holds from its start, or nullopt where it cannot be read whole.
std::optional<std::vector<uint8_t>> readWhole(int fd, off_t size) {
  if (size > kMaxKeptBytes) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// Empties the file and writes `bytes` into it, its room reserved first; why not, or empty.
// Emptying first means no moment of it holds new bytes followed by old ones.
std::string replaceContent(int fd, const fs::path& target, std::span<const uint8_t> bytes) {
  if (::ftruncate(fd, 0) != 0) return describe("cannot truncate", target, errno);
  // The room is reserved past the end, so the file never shows a stretch of zeros either.
  if (!bytes.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    return describe("no room for", target, errno);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) return describe("cannot write", target, errno);
  if (const int err = writeAll(fd, bytes)) return describe("cannot write", target, err);
  if (::fsync(fd) != 0) return describe("cannot flush", target, errno);
  return {};
}

// A folder that takes no new file, holding a file that may be written: the bytes go into the file
// itself, which cannot be whole-or-nothing. A copy of the old bytes is kept first where the file
// can be read, and put back when the write fails; the result says the file was written in place.
WriteResult writeInPlace(const fs::path& target, const Existing& existing,
                         std::span<const uint8_t> bytes) {
  int opened = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0 && errno == EACCES)
    opened = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  Fd fd(opened);
  if (!fd) return {false, describe("cannot open", target, errno)};
  struct stat now {};
  if (::fstat(fd.get(), &now) != 0 || now.st_dev != existing.info.st_dev ||
      now.st_ino != existing.info.st_ino || !S_ISREG(now.st_mode)) {
    return {false, target.string() + " changed while it was being saved"};
  }
  const std::optional<std::vector<uint8_t>> old = readWhole(fd.get(), now.st_size);
  if (std::string error = replaceContent(fd.get(), target, bytes); !error.empty()) {
    if (old && replaceContent(fd.get(), target, *old).empty()) {
      return {false, error + "; its old content was put back", true};
    }
    return {false,
            error + "; its old content is lost (it could not be " +
                (old ? "put back)" : "read before)"),
            true};
  }
  if (const int err = fd.close()) return {false, describe("cannot close", target, err), true};
  return {true, {}, true};
}

}  // namespace

WriteResult writeFileAtomically(const fs::path& requested, std::span<const uint8_t> bytes) {
  if (requested.empty() || !requested.has_filename()) return {false, "no file name given"};
  fs::path target = requested;
  std::string error;
  if (!resolveLinks(target, error)) return {false, error};

  Existing existing;
  if (::stat(target.c_str(), &existing.info) == 0) {
    existing.exists = true;
    if (S_ISDIR(existing.info.st_mode)) return {false, target.string() + " is a folder"};
    if (!S_ISREG(existing.info.st_mode)) {
      return {false, target.string() + " is not a regular file (a device, a pipe or a socket)"};
    }
    // No write bit for anyone is the owner's "read-only", which a privileged writer would
    // otherwise overrule.
    if (::access(target.c_str(), W_OK) != 0 || (existing.info.st_mode & 0222) == 0) {
      return {false, target.string() + " is read-only"};
    }
  } else if (errno != ENOENT) {
    return {false, describe("cannot save to", target, errno)};
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    if (existing.exists && errno == EACCES) return writeInPlace(target, existing, bytes);
    return {false, describe("cannot create a file in", folder, errno)};
  }
  removeStaleTemporaries(folder);
  bool unsupported = false;
  WriteResult result = writeUnnamed(folder, target, existing, bytes, unsupported);
  if (result || !unsupported) return result;
  return writeNamed(folder, target, existing, bytes);
}

}  // namespace dressup::platform
