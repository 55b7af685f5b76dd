#include "shell/Startup.h"

#include "dialogs/AboutBox.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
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

int RunProgram() {
  using platform::Application;
  try {
    CreateApplicationWindows();
    Application->Run();
  } catch (const platform::Exception& e) {
    Application->ShowException(e);
  }
  Application->DestroyForms();
  return 0;
}
