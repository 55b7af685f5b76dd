// A lane's end (os/Waiting.h): let go of, it waits for the calls posted to it; abandoned, it
// returns at once while a call still hangs, and that call ends on its own once it is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "os/Waiting.h"

namespace {

// A call that blocks until Open.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void Wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
};

TEST(Lane, LetGoItWaitsForWhatWasPosted) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    platform::Lane lane;
    lane.Post([ended] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      *ended = true;
    });
  }
  EXPECT_TRUE(*ended);
}

TEST(Lane, LetGoItLetsAHungCallEndOnItsOwn) {
  auto gate = std::make_shared<Gate>();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto lane = std::make_unique<platform::Lane>();
  lane->Post([gate, ended] {
    gate->Wait();
    *ended = true;
  });
  lane->LetGo();
  // The lane goes on another thread, so that a destructor that waited shows as a failure here.
  std::promise<void> gone;
  std::future<void> goneFuture = gone.get_future();
  std::thread([&lane, &gone] {
    lane.reset();
    gone.set_value();
  }).detach();
  const bool returned = goneFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the abandoned lane waited for its hung call";
  EXPECT_FALSE(*ended);
  gate->Open();
  if (!returned) goneFuture.wait();
  for (int i = 0; i < 1000 && !*ended; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(*ended) << "the hung call did not end once let go";
}

}  // namespace
