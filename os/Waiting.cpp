// The waiting loop and the lane's thread (who owns what: Waiting.h).
#include "os/Waiting.h"

namespace platform {

namespace {

std::atomic<int> inFlight{0};
thread_local bool onLane = false;

}  // namespace

int CallsInFlight() {
  return inFlight;
}

bool OnLane() {
  return onLane;
}

bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
             const std::function<bool()>& done, const WaitHooks* hooks, const std::string& folder) {
  if (!hooks) {
    cv.wait(lock, done);
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> stoppedAt;
  bool named = false;
  auto unname = [&] {
    if (!named || !hooks->waitingOn) return;
    lock.unlock();
    hooks->waitingOn(std::string());
    lock.lock();
  };
  for (;;) {
    if (cv.wait_for(lock, kPumpEvery, done)) {
      unname();
      return true;
    }
    lock.unlock();
    if (hooks->pump) hooks->pump();
    const Clock::time_point now = Clock::now();
    if (!stoppedAt && hooks->stopped && hooks->stopped()) stoppedAt = now;
    if (!named && now - start >= kNameAfter && hooks->waitingOn) {
      named = true;
      hooks->waitingOn(folder);
    }
    lock.lock();
    if (done()) {
      unname();
      return true;
    }
    if (stoppedAt && now - *stoppedAt >= kStopGrace) {
      unname();
      return false;
    }
  }
}

Lane::Lane() : shared_(std::make_shared<Shared>()) {}

Lane::~Lane() {
  {
    std::unique_lock lock(shared_->mutex);
    shared_->closed = true;
    // With no wait given up, what is left is the tail of a call that has answered.
    if (!givenUp_)
      shared_->answered.wait(lock, [&] { return !shared_->busy && shared_->calls.empty(); });
  }
  shared_->work.notify_all();
  if (!thread_.joinable()) return;
  // A lane whose wait was given up may be stuck in a call: it ends on its own.
  if (givenUp_)
    thread_.detach();
  else
    thread_.join();
}

void Lane::Post(std::function<void()> call) {
  std::lock_guard lock(shared_->mutex);
  shared_->calls.push_back(std::move(call));
  ++inFlight;
  if (!shared_->started) {
    shared_->started = true;
    try {
      thread_ = std::thread(Run, shared_);
    } catch (...) {
      shared_->started = false;
      shared_->calls.pop_back();
      --inFlight;
      throw;
    }
  }
  shared_->work.notify_one();
}

bool Lane::Drain(const WaitHooks* hooks, const std::string& folder) {
  if (!shared_->started) return true;
  std::unique_lock lock(shared_->mutex);
  const bool drained = WaitFor(
      lock, shared_->answered, [&] { return !shared_->busy && shared_->calls.empty(); }, hooks,
      folder);
  if (!drained) givenUp_ = true;
  return drained;
}

void Lane::Run(std::shared_ptr<Shared> shared) {
  onLane = true;
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->closed || !shared->calls.empty(); });
    if (shared->calls.empty()) return;
    std::function<void()> call = std::move(shared->calls.front());
    shared->calls.pop_front();
    shared->busy = true;
    lock.unlock();
    // A call throws nothing: Await's calls keep what they throw for the waiter, and a closing
    // has nobody to tell.
    try {
      call();
    } catch (...) {
    }
    call = nullptr;  // what it held goes now, before the next call runs
    --inFlight;
    lock.lock();
    shared->busy = false;
    shared->answered.notify_all();
  }
}

}  // namespace platform
