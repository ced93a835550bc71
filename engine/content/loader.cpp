/*
 * Turns a package on disk or in memory into a LoadResult, either at once or as a later event of a
 * display::EventLoop. The asynchronous entry points wrap their work in a closure for deliver,
 * which runs the load and its callbacks inside one posted event. Files go through readPackageFile,
 * and both routes end in parsePackage. A process-wide sink hears of failed posted loads; a direct
 * call to readPackageFile just returns its error.
 */
#include "engine/content/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/content/limits.h"

namespace dressup::content {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

LoadFailureSink& failureSink() {
  static LoadFailureSink sink;
  return sink;
}

LoadResult failure(const std::filesystem::path& path, const std::string& why) {
  return {nullptr, path.string() + ": " + why};
}

void deliver(display::EventLoop& loop, std::function<LoadResult()> load, OnLoaded onComplete,
             OnLoadFailed onFailure) {
  loop.post([load = std::move(load), onComplete = std::move(onComplete),
             onFailure = std::move(onFailure)] {
    LoadResult result = load();
    if (result) {
      if (onComplete) onComplete(std::move(result.library));
    } else {
      // The sink hears the reason first, even when the caller passed no failure callback.
      if (const LoadFailureSink& sink = failureSink()) sink(result.error);
      if (onFailure) onFailure(result.error);
    }
  });
}

}  // namespace

LoadFailureSink setLoadFailureSink(LoadFailureSink sink) {
  return std::exchange(failureSink(), std::move(sink));
}

LoadResult readPackageFile(const std::filesystem::path& path, const LoadOptions& options) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return failure(path, ec.message());
  if (!std::filesystem::is_regular_file(status)) return failure(path, "not a regular file");
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return failure(path, std::strerror(errno));

  // Read to the end rather than trusting the size: a file may change while it is read.
  std::vector<uint8_t> bytes;
  uintmax_t expected = std::filesystem::file_size(path, ec);
  if (ec) expected = 0;
  // One byte more than the expected size lets an unchanged file finish in a single read: 1000
  // bytes are asked for as 1001, fread returns 1000, and the short count ends the loop. An unknown
  // size starts with a chunk of 1.
  size_t chunk = static_cast<size_t>(std::min<uintmax_t>(expected, kMaxPackageBytes)) + 1;
  for (;;) {
    const size_t had = bytes.size();
    // Reads at most one byte past the limit, enough to tell a file that is too large from one that
    // just fits.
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
  // A short count means either end of file or an error, so the stream has to be asked which.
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
