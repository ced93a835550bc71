#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace dressup::render {

// Threads kept for painting looks and writing frames: starting one costs tens of microseconds,
// which a frame of a millisecond or two should not pay each time. Made on first use, as many as
// asked for; one pool may serve several renderers. Without threads (a browser) all the work is
// done by the caller.
class PainterPool {
 public:
  PainterPool();
  ~PainterPool();
  PainterPool(const PainterPool&) = delete;
  PainterPool& operator=(const PainterPool&) = delete;

  // Runs `work` on `wanted` threads, the calling one included, and returns once every call
  // returned. While another caller has the helpers, the calling thread does all the work itself.
  void run(size_t wanted, const std::function<void()>& work);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dressup::render
