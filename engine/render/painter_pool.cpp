/*
 * Shares one piece of work between the caller and a set of helper threads that stay alive between
 * calls. The caller publishes a pointer to the work under the mutex, starts a new round and joins
 * in; helpers sleep until a round has a free place. The caller returns only when no helper is
 * busy, so the work outlives its use.
 */
#include "engine/render/painter_pool.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace dressup::render {

#ifndef __EMSCRIPTEN__

struct PainterPool::Impl {
  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
  }

  void run(size_t wanted, const std::function<void()>& work) {
    if (wanted <= 1) return work();
    std::unique_lock owner(user, std::try_to_lock);
    if (!owner.owns_lock()) return work();
    {
      std::lock_guard lock(mutex);
      // The caller counts as one painter: a request for 4 needs three helpers.
      while (threads.size() + 1 < wanted) {
        try {
          threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
          break;  // no more threads: fewer helpers
        }
      }
      current = &work;
      helpers = std::min(wanted - 1, threads.size());
      taken = 0;
      ++round;
    }
    wake.notify_all();
    work();
    std::unique_lock lock(mutex);
    // Closes the round: if 3 helpers were asked for and 1 has started, the limit drops to 1, and a
    // late waker finds no place and never reads the pointer cleared below.
    helpers = taken;  // helpers that have not started are not waited for
    done.wait(lock, [this] { return busy == 0; });
    current = nullptr;
  }

  void serve() {
    std::unique_lock lock(mutex);
    uint64_t seen = 0;
    while (true) {
      // A helper joins a round once at most, as it remembers the last one it saw.
      wake.wait(lock, [&] { return stop || (round != seen && taken < helpers); });
      if (stop) return;
      seen = round;
      ++taken;
      ++busy;
      const std::function<void()>* work = current;
      lock.unlock();
      (*work)();
      lock.lock();
      if (--busy == 0) done.notify_all();
    }
  }

  std::mutex user;  // held by the thread whose work the helpers do
  std::mutex mutex;
  std::condition_variable wake, done;
  std::vector<std::thread> threads;
  const std::function<void()>* current = nullptr;
  uint64_t round = 0;
  size_t helpers = 0, taken = 0, busy = 0;
  bool stop = false;
};

#else

struct PainterPool::Impl {
  void run(size_t, const std::function<void()>& work) { work(); }
};

#endif

PainterPool::PainterPool() : impl_(std::make_unique<Impl>()) {}
PainterPool::~PainterPool() = default;

void PainterPool::run(size_t wanted, const std::function<void()>& work) {
  impl_->run(wanted, work);
}

}  // namespace dressup::render
