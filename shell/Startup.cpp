#include "shell/Startup.h"

#include "dialogs/AboutUnit.h"
#include "dialogs/SelUnit.h"
#include "dialogs/WaitUnit.h"
#include "shell/DUUnit.h"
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
