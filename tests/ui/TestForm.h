// Forms for the layer's tests on either backend: a form built from description text given by
// the test with handlers the test registers, a loop that runs until a condition holds, and a
// hook that records exception reports.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Forms.h"

namespace platform::testing {

class TestForm : public TForm {
 public:
  using Registrar = std::function<void(TestForm&)>;
  TestForm(TestForm*& self, std::string_view description, const Registrar& registrar = {});
  ~TestForm() override { DoDestroy(); }

  using TCustomForm::RegisterCloseHandler;
  using TCustomForm::RegisterDropHandler;
  using TCustomForm::RegisterHandler;
  using TCustomForm::RegisterKeyHandler;
  using TCustomForm::RegisterMouseHandler;
};

// Makes a form from `description`, or throws what the loader throws.
std::unique_ptr<TestForm> MakeForm(std::string_view description,
                                   const TestForm::Registrar& registrar = {});

// Runs the event loop until `done` is true or `ms` milliseconds passed; returns `done()`. The
// default is a generous deadline for a state that is sure to come: it costs nothing when the
// state comes early.
bool PumpUntil(const std::function<bool()>& done, int ms = 30000);

// A hook that records exception reports instead of showing a message box, for one test.
class ReportRecorder {
 public:
  ReportRecorder();
  ~ReportRecorder();
  std::vector<std::string> titles;
  std::vector<std::string> messages;
};

}  // namespace platform::testing
