/*
 * Reads a package file into memory within the size limit and has parsePackage turn the bytes into
 * a library, either at once or in an event posted to a loop. The asynchronous entry points wrap
 * that same work in a closure, and deliver() runs it inside the event, followed by the callback
 * that fits the outcome. No thread is started here, so reading and parsing take up the loop's
 * time.
 */
#include "engine/content/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/content/limits.h"

namespace dressup::content {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

LoadResult failure(const std::filesystem::path& path, const std::string& why) {
  return {nullptr, path.string() + ": " + why};
}

void deliver(display::EventLoop& loop, std::function<LoadResult()> load, OnLoaded onComplete,
             OnLoadFailed onFailure) {
  // Everything the event needs moves into the closure, because the caller's arguments are gone by
  // the time it runs. An empty callback is skipped, and that outcome is then dropped.
  loop.post([load = std::move(load), onComplete = std::move(onComplete),
             onFailure = std::move(onFailure)] {
    LoadResult result = load();
    if (result) {
      if (onComplete) onComplete(std::move(result.library));
    } else {
      if (onFailure) onFailure(result.error);
    }
  });
}

}  // namespace

LoadResult readPackageFile(const std::filesystem::path& path, const LoadOptions& options) {
  // Opened without blocking, so that a FIFO in its place cannot hold the game; what is checked is
  // the file that was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(path, std::strerror(errno));
  // From here the stream owns the descriptor and closes it on every return; only when fdopen fails
  // is it closed by hand.
  File file(::fdopen(fd, "rb"));
  if (!file) {
    // Saved first, since close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return failure(path, std::strerror(err));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return failure(path, "not a regular file");
  // A file known to be too large is refused before any of it is read.
  if (static_cast<uintmax_t>(info.st_size) > kMaxPackageBytes) {
    return failure(path, "it is " + std::to_string(info.st_size) +
                             " bytes, larger than the limit of " +
                             std::to_string(kMaxPackageBytes) + " bytes");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  // Read to the end rather than trusting the size: a file may change while it is read.
  std::vector<uint8_t> bytes;
  const uintmax_t expected = static_cast<uintmax_t>(info.st_size);
  // One byte more than the stated size lets an unchanged file finish in one round: for 1,000
  // bytes, fread is asked for 1,001, returns 1,000, and the short count ends the loop.
  size_t chunk = static_cast<size_t>(std::min<uintmax_t>(expected, kMaxPackageBytes)) + 1;
  for (;;) {
    const size_t had = bytes.size();
    // Reading stops at one byte past the limit, which is enough to prove the file too large.
    if (had + chunk > kMaxPackageBytes + 1) chunk = kMaxPackageBytes + 1 - had;
    bytes.resize(had + chunk);
    const size_t got = std::fread(bytes.data() + had, 1, chunk, file.get());
    bytes.resize(had + got);
    if (bytes.size() > kMaxPackageBytes) {
      return failure(path,
                     "larger than the limit of " + std::to_string(kMaxPackageBytes) + " bytes");
    }
    if (got < chunk) break;
    chunk = std::max<size_t>(chunk, 1 << 16);
  }
  // A short count means either end of file or an error, and only ferror tells them apart.
  if (std::ferror(file.get())) return failure(path, "read error");
  LoadResult result = parsePackage(bytes, options);
  if (!result) result.error = path.string() + ": " + result.error;
  return result;
}

void loadFile(display::EventLoop& loop, std::filesystem::path path, LoadOptions options,
              OnLoaded onComplete, OnLoadFailed onFailure) {
  deliver(
      loop, [path = std::move(path), options] { return readPackageFile(path, options); },
      std::move(onComplete), std::move(onFailure));
}

void loadBytes(display::EventLoop& loop, std::vector<uint8_t> bytes, LoadOptions options,
               OnLoaded onComplete, OnLoadFailed onFailure) {
  deliver(
      loop, [bytes = std::move(bytes), options] { return parsePackage(bytes, options); },
      std::move(onComplete), std::move(onFailure));
}

}  // namespace dressup::content
