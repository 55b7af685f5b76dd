// The Open command and the scan driver. Open1Click asks the folder selection dialog for a
// folder, makes it FolderPath, sets the up mark and the caption, and runs ScanFolder: it shows
// the progress dialog, stores the folder, runs a ScanSession over it and installs the finished
// tree as Root and Current (none when the user stopped the scan). The session pumps the message
// queue, so the window's other handlers run nested inside ScanFolder; Busy, Scanning and the
// disabled File menu and Open button keep them from starting a second scan or closing the
// window under it, and the Stop button and the close box reach the session through StopScan.
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/FolderDialog.h"
#include "dialogs/ProgressDialog.h"
#include "os/CommandLine.h"
#include "os/Exception.h"
#include "os/Paths.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "tree/ScanFile.h"
#include "tree/ScanSession.h"
#include "tree/TreeWalk.h"
#include "ui/Application.h"
#include "ui/AwaitPumping.h"
#include "ui/FileDialogs.h"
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

// The window while a scan or a load runs: busy, the hourglass, the File menu and the Open
// button off, the progress dialog up and the session reachable by Stop and the close box.
// All of it is undone however the scope ends.
class BusyWindow {
 public:
  BusyWindow(TDuForm& form, ScanSession& session) : form_(form) {
    session.SetPumpHook(form.ScanPump);
    session.SetProgressHook(form.ScanProgress);
    // While the disk keeps the scan waiting the window goes on pumping, and the progress
    // dialog names the folder after a second.
    session.SetWaitPumpHook(form.ScanPump);
    session.SetWaitingHook([](const std::string& folder) {
      if (WaitForm) WaitForm->ShowWaitingFolder(folder);
    });
    form.Busy = true;
    platform::Screen->SetCursor(platform::crHourGlass);
    form.File1->SetEnabled(false);
    form.OpenButton1->SetEnabled(false);
    form.Scanning = true;
    form.RunningScan = &session;
    form.SetAcceptDrops(false);
  }
  ~BusyWindow() {
    WaitForm->ShowWaitingFolder(std::string());
    form_.SetAcceptDrops(true);
    form_.RunningScan = nullptr;
    form_.Scanning = false;
    form_.File1->SetEnabled(true);
    form_.OpenButton1->SetEnabled(true);
    WaitForm->Hide();
    platform::Screen->SetCursor(platform::crDefault);
    form_.Busy = false;
  }
  BusyWindow(const BusyWindow&) = delete;
  BusyWindow& operator=(const BusyWindow&) = delete;

 private:
  TDuForm& form_;
};

// What `path` names, asked off the window's thread, which pumps meanwhile: a path on a disk
// that does not answer holds nothing up. Nothing when the program ends before the answer.
std::optional<platform::PathKind> KindOfPathPumping(const std::string& path, std::string& why) {
  auto asked = platform::AwaitPumping(
      [path] {
        std::string reason;
        const platform::PathKind kind = platform::KindOfPath(path, reason);
        return std::make_pair(kind, reason);
      },
      path);
  if (!asked) return std::nullopt;
  why = std::move(asked->second);
  return asked->first;
}

// Makes `folder` (as given, any form) the folder of the next scan, as a choice in the folder
// dialog does: full path, the separator at its end, the up mark and the caption.
void ChooseFolder(TDuForm& form, const std::string& folder) {
  form.FolderPath = platform::AppendSeparator(platform::FullFolderPath(folder));
  form.UpMark = view::UpMarkFor(form.FolderPath);
  form.LoadedFrom.clear();
  form.Unreadable = 0;
  form.ShowFolderCaption(form.FolderPath);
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
  ChooseFolder(*this, SelForm->SelectedFolder());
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
    BusyWindow busy(form, session);
    WaitForm->ShowFolderName();
    WaitForm->Show();
    DropTree(form);
    form.LoadedFrom.clear();
    form.Unreadable = 0;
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
  // Folders that could not be read are said in the caption, not in a box to dismiss.
  form.Unreadable = form.Root ? CountUnreadable(*form.Root) : 0;
  if (form.Unreadable > 0) form.ShowFolderCaption(form.FolderPath);
  if (storeError) {
    try {
      std::rethrow_exception(storeError);
    } catch (const std::exception& e) {
      platform::Application->ShowException(e);
    }
  }
}

void LoadScanFile(TDuForm& form, const std::string& file) {
  if (form.Busy) return;
  std::unique_ptr<DirEnt> tree;
  bool stopped = false;
  {
    ScanSession session;
    BusyWindow busy(form, session);
    WaitForm->FolderLabel->SetCaption(file);
    WaitForm->Show();
    WaitForm->SetProgress(0);
    // The old chart stays on show while the file is read: a file that turns out bad leaves it.
    tree = session.Load(file);
    stopped = !tree;
    WaitForm->SetProgress(100);
  }
  if (stopped) {
    DropTree(form);
    form.Unreadable = 0;
    form.Refresh();
    return;
  }
  form.Root = std::move(tree);
  form.Current = form.Root.get();
  form.UpMark = view::UpMarkFor(form.Root->GetName());
  form.LoadedFrom = file;
  form.Unreadable = CountUnreadable(*form.Root);
  form.ShowFolderCaption(form.Root->GetName());
  form.Refresh();
}

void OpenTarget(TDuForm& form, const std::string& path) {
  if (form.Busy) return;
  std::string why;
  const std::optional<platform::PathKind> kind = KindOfPathPumping(path, why);
  if (!kind || form.Busy) return;  // the program ends, or a scan began meanwhile
  switch (*kind) {
    case platform::PathKind::kFolder:
      ChooseFolder(form, path);
      ScanFolder(form);
      form.Refresh();
      return;
    case platform::PathKind::kFile:
      LoadScanFile(form, platform::FullFolderPath(path));
      return;
    case platform::PathKind::kNothing:
      throw platform::Exception("Cannot open \"" + path + "\": " + why);
  }
}

void TDuForm::FormDropFiles(platform::TObject*, const std::vector<std::string>& Paths) {
  // Refused while a scan or a load runs (the window then takes no drops at all).
  if (Busy) return;
  // Of several items the first folder is taken; with no folder among them, the first item,
  // which may be a scan file.
  std::string target = Paths.front();
  for (const std::string& path : Paths) {
    std::string why;
    const std::optional<platform::PathKind> kind = KindOfPathPumping(path, why);
    if (!kind) return;
    if (*kind == platform::PathKind::kFolder) {
      target = path;
      break;
    }
  }
  OpenTarget(*this, target);
}

void TDuForm::OpenScan1Click(platform::TObject*) {
  const std::string file = platform::ChooseFileToOpen("Open Scan File");
  if (!file.empty()) LoadScanFile(*this, file);
}

void TDuForm::SaveScan1Click(platform::TObject*) {
  if (!Root)
    throw platform::Exception("There is no scan to save: scan a folder or open a scan file first.");
  const std::string file = platform::ChooseFileToSave("Save Scan As", "scan.json");
  if (file.empty()) return;
  platform::Screen->SetCursor(platform::crHourGlass);
  try {
    WriteScanFile(*Root, file);
  } catch (...) {
    platform::Screen->SetCursor(platform::crDefault);
    throw;
  }
  platform::Screen->SetCursor(platform::crDefault);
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
