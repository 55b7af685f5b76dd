// The Open command and the scan driver. Open1Click asks the folder selection dialog for a
// folder, makes it FolderPath, sets the up mark and the caption, and runs ScanFolder: it shows
// the progress dialog, stores the folder, runs a ScanSession over it and installs the finished
// tree as Root and Current (none when the user stopped the scan). The session pumps the message
// queue, so the window's other handlers run nested inside ScanFolder; Busy, Scanning and the
// disabled File menu and Open button keep them from starting a second scan or closing the
// window under it, and the Stop button and the close box reach the session through StopScan.
#include <exception>
#include <string>

#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "os/Paths.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "tree/ScanSession.h"
#include "ui/Application.h"
#include "ui/Screen.h"
#include "view/IdlePrompt.h"
#include "view/Navigation.h"

namespace {

// Runs `undo` when the scope ends, however it ends.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F undo) : undo_(std::move(undo)) {}
  ~ScopeExit() { undo_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F undo_;
};

void DropTree(TDuForm& form) {
  form.Root.reset();
  form.Current = nullptr;
}

}  // namespace

void TDuForm::Open1Click(platform::TObject*) {
  OpenButton1->SetEnabled(false);
  ScopeExit enableOpen([this] { OpenButton1->SetEnabled(true); });

  // A remembered folder that has gone opens the dialog at its nearest existing parent.
  if (!FolderPath.empty()) SelForm->PrimeFolder(FolderPath);
  if (SelForm->ShowModal() != platform::mrOk) {
    Timer1->SetInterval(view::kIdlePromptFirstIntervalMs);
    return;
  }
  FolderPath = platform::AppendSeparator(SelForm->SelectedFolder());
  UpMark = view::UpMarkFor(FolderPath);
  SetCaption(view::ChartCaption(FolderPath));
  ScanFolder(*this);
  Refresh();
}

void ScanFolder(TDuForm& form) {
  if (form.FolderPath.empty() || form.Busy) return;

  // A store of the folder that fails does not cost the user the scan: it is reported once the
  // scan is over and the window is back in its normal state.
  std::exception_ptr storeError;
  {
    ScanSession session;
    session.SetPumpHook(form.ScanPump);
    session.SetProgressHook(form.ScanProgress);
    form.Busy = true;
    platform::Screen->SetCursor(platform::crHourGlass);
    form.File1->SetEnabled(false);
    form.Scanning = true;
    form.RunningScan = &session;
    // Whatever leaves this block, the window ends up able to scan and to close again; a tree
    // half-built when an error struck is gone with the session.
    ScopeExit restore([&form] {
      form.RunningScan = nullptr;
      form.Scanning = false;
      form.File1->SetEnabled(true);
      WaitForm->Hide();
      platform::Screen->SetCursor(platform::crDefault);
      form.Busy = false;
    });

    WaitForm->ShowFolderName();
    WaitForm->Show();
    DropTree(form);
    WaitForm->SetProgress(0);

    // The folder is stored before it is scanned, so a stopped scan still leaves it stored.
    try {
      SaveFolderPath(form);
    } catch (const std::exception&) {
      storeError = std::current_exception();
    }

    // The old tree is gone: while the new one is built the chart shows the black background
    // and the up bar only.
    form.Refresh();
    form.Root = session.Run(form.FolderPath);
    form.Current = form.Root.get();
    WaitForm->SetProgress(100);
  }
  if (storeError) {
    try {
      std::rethrow_exception(storeError);
    } catch (const std::exception& e) {
      platform::Application->ShowException(e);
    }
  }
}

void StopScan(TDuForm& form) {
  if (form.RunningScan) form.RunningScan->RequestStop();
}

void InstallScanHooks() {
  WaitForm->FolderPathSource = [] { return DuForm->FolderPath; };
  WaitForm->OnStop = [] { StopScan(*DuForm); };
  DuForm->ScanPump = [] { platform::Application->ProcessMessages(); };
  DuForm->ScanProgress = [](std::int32_t percent) {
    if (WaitForm) WaitForm->SetProgress(percent);
  };
}
