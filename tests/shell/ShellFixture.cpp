// The shell tests' fixture on either backend: a fresh folder and empty settings per test (the
// system's part is in ShellFixtureSystem.h), code run from the message loop through one-shot
// timers of the backend, folder paths held with the system's separator.
#include "ShellFixture.h"

#include <fstream>
#include <memory>
#include <vector>

#include "ShellFixtureSystem.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "os/Paths.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "shell/Startup.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/Screen.h"

namespace fs = std::filesystem;

namespace {

// Actions waiting for the message loop, each on its own one-shot timer.
struct Pending {
  std::function<void()> action;
  std::unique_ptr<platform::TimerDriver> driver;
  bool done = false;
};
std::vector<std::unique_ptr<Pending>>& PendingActions() {
  static std::vector<std::unique_ptr<Pending>> pending;
  return pending;
}

}  // namespace

void ShellTest::SetUp() {
  temp_ = MakeTestFolder();
  ASSERT_FALSE(temp_.empty());
  config_ = temp_ / "config";
  data_ = temp_ / "data";
  fs::create_directories(config_);
  fs::create_directories(data_);
  UseFreshSettings(config_);
  platform::Application->SetExceptionHook(
      [this](const std::string&, const std::string& text) { reports_.push_back(text); });
}

void ShellTest::TearDown() {
  Stop();
  settings_.reset();
  platform::Application->SetExceptionHook({});
  platform::Screen->SetCursor(platform::crDefault);
  PendingActions().clear();
  ClearSettings();
  std::error_code ignored;
  fs::remove_all(temp_, ignored);
}

void ShellTest::Start() {
  CreateApplicationWindows();
  started_ = true;
}

void ShellTest::Stop() {
  if (!started_) return;
  started_ = false;
  platform::Application->DestroyForms();
}

void ShellTest::RunInLoop(const std::function<void()>& body) {
  Soon([&] {
    body();
    platform::Application->Terminate();
  });
  platform::Application->Run();
}

void ShellTest::Soon(const std::function<void()>& action) {
  auto pending = std::make_unique<Pending>();
  Pending* p = pending.get();
  p->action = action;
  p->driver = platform::CurrentBackend().CreateTimerDriver([p] {
    if (p->done) return;
    p->done = true;
    p->driver->Stop();
    p->action();
  });
  p->driver->Start(1);
  PendingActions().push_back(std::move(pending));
}

void ShellTest::OpenWith(const std::string& folder) {
  Soon([folder] {
    if (folder.empty()) {
      SelForm->Button2->Click();
    } else {
      SelForm->PrimeFolder(folder);
      SelForm->OkButton->Click();
    }
  });
  DuForm->Open1Click(nullptr);
}

void ShellTest::ScriptPump(const std::function<void(int)>& script) {
  pumpCalls_ = 0;
  DuForm->ScanPump = [this, script] { script(++pumpCalls_); };
}

platform::TRegistry& ShellTest::Settings() {
  // A fresh object each time, so every read sees what the program stored last.
  settings_ = std::make_unique<platform::TRegistry>();
  settings_->OpenKey(SettingsKeyPath(), true);
  return *settings_;
}

// The tests name fixtures with '/'; on Windows the path keeps what it is given, so they are
// turned into '\\' here, as the program's own paths are.
fs::path ShellTest::MakeFolder(const std::string& relative) {
  fs::path p = data_ / fs::path(relative).make_preferred();
  fs::create_directories(p);
  return p;
}

void ShellTest::MakeFile(const std::string& relative, std::size_t bytes) {
  fs::path p = data_ / fs::path(relative).make_preferred();
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

std::string Held(const fs::path& path) {
  std::string s = path.string();
  if (s.empty() || s.back() != platform::kPathSeparator) s += platform::kPathSeparator;
  return s;
}
