// The layer's test forms, the event loop driven until a condition holds, and the report hook.
#include "TestForm.h"

#include <chrono>

#include "Probe.h"
#include "ui/Application.h"

namespace platform::testing {

TestForm::TestForm(TestForm*& self, std::string_view description, const Registrar& registrar)
    : TForm(self) {
  // The registrar runs before the description loads. The loader binds events to handlers by name,
  // and a name nobody registered is an error.
  if (registrar) registrar(*this);
  LoadDescriptionText(description, "test form");
  // DoCreate comes after loading, so an OnCreate handler sees the components already built.
  DoCreate();
}

std::unique_ptr<TestForm> MakeForm(std::string_view description,
                                   const TestForm::Registrar& registrar) {
  TestForm* ref = nullptr;
  return std::make_unique<TestForm>(ref, description, registrar);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < end) PumpEvents(10);
  // done() is asked once more after the loop, so a state reached during the last pump still counts
  // when the deadline has passed.
  return done();
}

ReportRecorder::ReportRecorder() {
  // The hook captures this recorder. The destructor clears it again, so a later report never
  // reaches a recorder that is gone.
  Application->SetExceptionHook([this](const std::string& title, const std::string& text) {
    titles.push_back(title);
    messages.push_back(text);
  });
}

ReportRecorder::~ReportRecorder() {
  Application->SetExceptionHook({});
}

}  // namespace platform::testing
