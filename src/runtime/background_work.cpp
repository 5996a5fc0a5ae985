/*
 * Runs work on a detached thread while the calling thread waits in 100 ms steps, asking giveUp
 * between them. The two threads share only a heap-held flag, mutex and condition variable.
 */
#include "runtime/background_work.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kAskInterval(100);

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

}  // namespace

bool RunUnlessGivenUp(std::function<void()> work, const std::function<bool()>& giveUp) {
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, work = std::move(work)] {
      work();
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->done = true;
      shared->changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (!shared->changed.wait_for(lock, kAskInterval, [&] { return shared->done; })) {
    lock.unlock();
    const bool stop = giveUp();
    lock.lock();
    // Done is read again after relocking, so work that ended while giveUp ran still counts as
    // finished.
    if (stop && !shared->done) return false;
  }
  return true;
}
