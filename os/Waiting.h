// Waiting for the file system without freezing the thread that waits. A call that a file
// system can block (open, list, query, close) runs on a Lane, a worker thread of its own; the
// thread that needs the answer waits for it through WaitFor, which every few milliseconds
// runs the caller's pump (so a window repaints and its handlers run) and asks whether the
// caller still wants the answer (a Stop). Nothing here decides that a slow file system is a
// hung one: a wait ends when the call answers or when the caller gives it up.
//
// Threads and what each owns:
// - The waiting thread (the window's, for a scan or the folder dialog) owns the Lane object
//   and the WaitHooks; only it runs the hooks. It hands a call to the lane and takes the
//   answer back; a call it gave up on keeps its own copy of everything it uses.
// - The lane's thread runs the calls posted to it one after the other, in the order posted.
//   It holds the lane's shared state (queue, answers) with the waiting thread; the state's
//   mutex guards the queue, `busy`, `closed` and each answer's `done`/`given up`.
// - A call that is given up keeps running; its answer is dropped on the lane's thread when
//   it returns, and the calls posted after it (the closing of what it used) run then. The
//   lane's thread ends once its owner has let go and nothing is left to run, so a thread
//   stuck in a call that never returns touches nothing of any later wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace platform {

// What a thread does while it waits for a call running elsewhere.
struct WaitHooks {
  // Runs every few milliseconds of the wait (the window's message pump).
  std::function<void()> pump;
  // True once the caller no longer wants the answer (a Stop).
  std::function<bool()> stopped;
  // Told the folder a call has been waiting on for kNameAfter, and "" once it answered.
  std::function<void(const std::string& folder)> waitingOn;
};

// How often a wait pumps; how long a call has waited before its folder is named; how long a
// wait the caller has given up still lets the call finish before it returns without it (so a
// stop on a healthy disk leaves nothing running, and on a hung one returns at once).
inline constexpr std::chrono::milliseconds kPumpEvery{5};
inline constexpr std::chrono::milliseconds kNameAfter{1000};
inline constexpr std::chrono::milliseconds kStopGrace{30};

// Waits on `cv` (with `lock` held) until `done()` holds, running `hooks` meanwhile with the
// lock released. True when done; false when the caller gave the wait up. Without hooks it
// waits until done. `folder` is what the wait is named by after kNameAfter.
bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
             const std::function<bool()>& done, const WaitHooks* hooks, const std::string& folder);

// Calls still running on some lane's thread (given up or not): a process that ends with some
// must not run its static destructors under them.
int CallsInFlight();

// Whether the calling thread is a lane's: a call made there may block, and runs as it is.
bool OnLane();

class Lane {
 public:
  Lane();
  // Lets go of the lane's thread: it ends after the calls posted so far (joined here when
  // nothing is left to run, else left to end on its own).
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  // Runs `call` on the lane's thread after what was posted before; does not wait.
  void Post(std::function<void()> call);

  // Runs `call` (returning a value) on the lane and waits for it with `hooks`. The answer,
  // or nothing when the wait was given up; an exception the call threw is thrown here. Once
  // a wait is given up, GivenUp() stays true and later calls are not run at all.
  template <class F>
  auto Await(F call, const WaitHooks* hooks, const std::string& folder)
      -> std::optional<decltype(call())>;

  // Waits with `hooks` until everything posted has run. False when given up.
  bool Drain(const WaitHooks* hooks, const std::string& folder);

  // A wait on this lane was given up: a call may still be running on what the caller holds.
  bool GivenUp() const { return givenUp_; }

  // Gives up on the calls posted so far (for calls posted without waiting, whose result the
  // caller collects itself): the destructor then leaves them to end on their own instead of
  // waiting for them, as after a wait given up.
  void Abandon() { givenUp_ = true; }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable work;      // to the lane: a call posted, or the owner let go
    std::condition_variable answered;  // to the waiter: a call ended
    std::deque<std::function<void()>> calls;
    bool busy = false;    // a call is running
    bool closed = false;  // the owner let go
    bool started = false;
  };
  template <class R>
  struct Answer {
    std::optional<R> value;
    std::exception_ptr error;
    bool done = false;
    bool givenUp = false;
  };
  static void Run(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool givenUp_ = false;
};

template <class F>
auto Lane::Await(F call, const WaitHooks* hooks, const std::string& folder)
    -> std::optional<decltype(call())> {
  using R = decltype(call());
  if (givenUp_) return std::nullopt;
  auto answer = std::make_shared<Answer<R>>();
  Post([answer, shared = shared_, call = std::move(call)]() mutable {
    std::optional<R> value;
    std::exception_ptr error;
    try {
      value.emplace(call());
    } catch (...) {
      error = std::current_exception();
    }
    std::unique_lock lock(shared->mutex);
    if (answer->givenUp) {
      // Nobody takes it: it goes here, on this thread, before the next call runs.
      lock.unlock();
      value.reset();
      return;
    }
    answer->value = std::move(value);
    answer->error = error;
    answer->done = true;
    shared->answered.notify_all();
  });
  std::unique_lock lock(shared_->mutex);
  if (!WaitFor(
          lock, shared_->answered, [&] { return answer->done; }, hooks, folder)) {
    answer->givenUp = true;
    givenUp_ = true;
    return std::nullopt;
  }
  if (answer->error) std::rethrow_exception(answer->error);
  return std::move(answer->value);
}

}  // namespace platform
