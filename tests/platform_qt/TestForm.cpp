/*
 * Test helpers: a form built from a description text, an event loop that runs until a condition
 * holds or the time runs out, and a recorder that collects each title and text the application
 * reports while the recorder exists.
 */
#include "TestForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "ui/Application.h"

namespace platform::testing {

TestForm::TestForm(TestForm*& self, std::string_view description, const Registrar& registrar)
    : TForm(self) {
  // The registrar runs before the description is loaded and before DoCreate.
  if (registrar) registrar(*this);
  LoadDescriptionText(description, "test form");
  DoCreate();
}

std::unique_ptr<TestForm> MakeForm(std::string_view description,
                                   const TestForm::Registrar& registrar) {
  TestForm* ref = nullptr;
  return std::make_unique<TestForm>(ref, description, registrar);
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  // The condition is checked once more after the loop, so a condition met right at the deadline
  // still counts as done.
  return done();
}

ReportRecorder::ReportRecorder() {
  Application->SetExceptionHook([this](const std::string& title, const std::string& text) {
    titles.push_back(title);
    messages.push_back(text);
  });
}

ReportRecorder::~ReportRecorder() {
  // Clearing the hook keeps the application from calling into a destroyed recorder.
  Application->SetExceptionHook({});
}

}  // namespace platform::testing
