/*
 * Gives the dialog tests a temporary folder tree and access to the Qt widgets behind the
 * platform's controls and forms. It also lets them run steps from the event loop, including inside
 * a modal loop, pump events for a set time and send key presses. ReportRecorder captures the
 * application's exception reports while it lives.
 */
#include "DialogTesting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <fstream>
#include <random>

#include "ui/Application.h"
#include "ui/qt/QtSupport.h"

namespace dialogs_test {

TempTree::TempTree() {
  std::random_device random;
  // A random suffix keeps this tree's name apart from other trees under the same temporary folder.
  root_ = std::filesystem::temp_directory_path() / ("dialogs-test-" + std::to_string(random()));
  std::filesystem::create_directories(root_);
  // The root is stored resolved, so that paths built from Root() compare equal to the resolved
  // paths the controls report when the temporary folder is reached through a link.
  root_ = std::filesystem::canonical(root_);
}

TempTree::~TempTree() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string TempTree::Folder(const std::string& relative) const {
  const std::filesystem::path p = root_ / relative;
  std::filesystem::create_directories(p);
  return p.string();
}

void TempTree::File(const std::string& relative) const {
  // Writes one character; the folders above it must already exist, because only Folder creates
  // them.
  std::ofstream(root_ / relative) << "x";
}

QWidget* WidgetOf(platform::TControl& control) {
  return platform::qt::WidgetOf(control.Peer());
}

QWidget* WindowOf(platform::TCustomForm& form) {
  return platform::qt::WindowOf(form.Peer());
}

void Later(int ms, std::function<void()> step) {
  QTimer::singleShot(ms, std::move(step));
}

void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  // WaitForMoreEvents with a 5 ms cap lets the loop sleep while idle instead of spinning; the last
  // round can end a little after `ms`.
  while (clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
  // The press and the release are delivered synchronously, so their handlers have run when this
  // returns.
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

ReportRecorder::ReportRecorder() {
  // The hook captures `this`; the destructor clears it to none rather than restoring an earlier
  // hook.
  platform::Application->SetExceptionHook(
      [this](const std::string&, const std::string& text) { messages.push_back(text); });
}

ReportRecorder::~ReportRecorder() {
  platform::Application->SetExceptionHook({});
}

}  // namespace dialogs_test
