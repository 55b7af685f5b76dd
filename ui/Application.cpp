// The application object and the guard every event handler runs through.
#include "ui/Application.h"

#include "ui/Backend.h"
#include "ui/Forms.h"

namespace platform {

namespace {
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

TApplication::TApplication() = default;

TApplication::~TApplication() {
  DestroyForms();
}

void TApplication::Initialize() {
  CurrentBackend();
}

void TApplication::FormConstructing(TCustomForm* form) {
  if (!creating_) return;  // a form made outside CreateForm
  constructing_ = form;
  if (!mainForm_) mainForm_ = form;
}

void TApplication::ThrowNotFirstBase() {
  throw Exception("CreateForm: a form class must have TForm as its first base");
}

void TApplication::CreateFailed() {
  creating_ = false;
  if (mainForm_ && mainForm_ == constructing_) mainForm_ = nullptr;
  constructing_ = nullptr;
}

void TApplication::AdoptForm(std::unique_ptr<TCustomForm> form) {
  constructing_ = nullptr;
  if (!mainForm_) mainForm_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::Run() {
  if (!mainForm_) return;
  terminated_ = false;
  Backend& backend = CurrentBackend();
  GuardedCall([&] { mainForm_->Show(); });
  while (!terminated_) backend.WaitEvents();
}

void TApplication::QueueCall(std::function<void()> call) {
  auto slot = std::make_shared<TimerDriver*>(nullptr);
  std::unique_ptr<TimerDriver> driver =
      CurrentBackend().CreateTimerDriver([this, slot, call = std::move(call)] {
        TimerDriver* self = *slot;
        if (!self) return;
        *slot = nullptr;
        self->Stop();
        GuardedCall(call);
      });
  *slot = driver.get();
  driver->Start(0);
  // A countdown is not destroyed from its own tick: spent ones stay, a few per run at most.
  queued_.push_back(std::move(driver));
}

void TApplication::ProcessMessages() {
  // A scan calls this once per entry, a microsecond or so apart, and reading the clock is
  // most of what a skipped call costs. While readings come less than a sixteenth of the
  // interval apart, the calls between two readings double, up to kMaxClockStride; once they
  // come further apart, they halve again.
  if (++callsToClock_ < clockStride_) return;
  callsToClock_ = 0;
  const auto now = std::chrono::steady_clock::now();
  const auto sinceClock = now - lastClock_;
  lastClock_ = now;
  if (sinceClock < kPumpInterval / 16) {
    if (clockStride_ < kMaxClockStride) clockStride_ *= 2;
  } else if (clockStride_ > 1) {
    clockStride_ /= 2;
  }
  if (now - lastPump_ < kPumpInterval) return;
  CurrentBackend().ProcessEvents();
  lastPump_ = std::chrono::steady_clock::now();
}

void TApplication::Terminate() {
  terminated_ = true;
  CurrentBackend().WakeUp();
}

void TApplication::ShowException(const std::exception& e) {
  if (exceptionHook_) {
    exceptionHook_(title_, e.what());
    return;
  }
  CurrentBackend().MessageBox(title_, e.what());
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    std::unique_ptr<TCustomForm> form = std::move(forms_.back());
    forms_.pop_back();
    if (form.get() == mainForm_) mainForm_ = nullptr;
    form.reset();
  }
}

void GuardedCall(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    try {
      Application->ShowException(e);
    } catch (...) {
      // A failing report must not take the program down with it.
    }
  }
}

}  // namespace platform
