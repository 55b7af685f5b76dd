#include "shell/Startup.h"
#include "os/Waiting.h"

#include <cstdio>
#include <cstdlib>

#include "dialogs/AboutBox.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "os/CommandLine.h"
#include "shell/Arguments.h"
#include "shell/MainWindow.h"
#include "ui/Application.h"

void CreateApplicationWindows() {
  using platform::Application;
  Application->Initialize();
  Application->SetTitle("Ombrelith");
  Application->CreateForm(DuForm);
  Application->CreateForm(SelForm);
  Application->CreateForm(AboutForm);
  Application->CreateForm(WaitForm);
  InstallScanHooks();
}

int RunProgram(const std::vector<std::string>& arguments) {
  using platform::Application;
  const Arguments parsed = ParseArguments(arguments);
  switch (parsed.action) {
    case Arguments::Action::kHelp:
      platform::TellUser(UsageText(), false);
      return 0;
    case Arguments::Action::kVersion:
      platform::TellUser(VersionText(), false);
      return 0;
    case Arguments::Action::kWrong:
      platform::TellUser("ombrelith: " + parsed.error + "\n" + UsageText(), true);
      return 2;
    case Arguments::Action::kRun:
      break;
  }
  try {
    CreateApplicationWindows();
    if (!parsed.target.empty())
      Application->QueueCall([target = parsed.target] { OpenTarget(*DuForm, target); });
    Application->Run();
  } catch (const platform::Exception& e) {
    Application->ShowException(e);
  }
  Application->DestroyForms();
  // The windows are closed and the settings saved. A file-system call left running by a stop
  // (a disk that never answered) would hold the process, or see its statics torn down under it:
  // the process ends here at once instead.
  if (platform::CallsInFlight() > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
