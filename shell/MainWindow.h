// The main window: the menu, the two-button toolbar, the chart area and the idle prompt's
// timer, and the view state of the whole program (the size tree, the folder shown, the folder
// path and the flags that keep a scan and a press on the chart from overlapping). The chart's
// handlers forward to view/; the Open command and the scan driver live in OpenCommand.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tree/ScanSession.h"
#include "tree/SizeTree.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Help.h"
#include "ui/Menus.h"
#include "ui/Timer.h"
#include "view/KeyPoint.h"
#include "view/Navigation.h"

class TAboutForm;

class TDuForm : public platform::TForm, private view::ChartHost {
 public:
  explicit TDuForm(TDuForm*& self);
  ~TDuForm() override;

  // Components, created from the form description "DuForm" and owned by the form.
  platform::TPaintBox* PaintBox1;
  platform::TMainMenu* MainMenu1;
  platform::TMenuItem* File1;
  platform::TMenuItem* Open1;
  platform::TMenuItem* OpenScan1;
  platform::TMenuItem* SaveScan1;
  platform::TMenuItem* N2;
  platform::TMenuItem* Exit1;
  platform::TMenuItem* Help1;
  platform::TMenuItem* Contents1;
  platform::TMenuItem* About1;
  platform::TTimer* Timer1;
  platform::TPaintBox* PaintBox2;
  platform::TToolBar* ToolBar1;
  platform::TSpeedButton* OpenButton1;
  platform::TSpeedButton* AboutButton;

  // Event handlers.
  void Exit1Click(platform::TObject* Sender);
  void Open1Click(platform::TObject* Sender);
  void OpenScan1Click(platform::TObject* Sender);
  void SaveScan1Click(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void FormPaint(platform::TObject* Sender);
  void PaintBox1MouseDown(platform::TObject* Sender, platform::TMouseButton Button,
                          platform::TShiftState Shift, int X, int Y);
  void About1Click(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void Contents1Click(platform::TObject* Sender);
  void FormDestroy(platform::TObject* Sender);
  void FormCreate(platform::TObject* Sender);
  void OpenButton1Click(platform::TObject* Sender);
  void AboutButtonClick(platform::TObject* Sender);
  void FormKeyDown(platform::TObject* Sender, platform::TKey& Key, platform::TShiftState Shift);
  void FormDropFiles(platform::TObject* Sender, const std::vector<std::string>& Paths);

  // The view state. Root owns the tree; Current points into it.
  std::unique_ptr<DirEnt> Root;
  const DirEnt* Current;
  bool Busy;
  std::string UpMark;
  std::int32_t PromptState;
  bool Scanning;
  std::string FolderPath;

  // Sets the caption for the folder `folderPath` on show.
  void ShowFolderCaption(const std::string& folderPath);

  // The scan file the tree on show was read from; empty for a tree scanned here.
  std::string LoadedFrom;
  // Folders of the tree on show that could not be read.
  std::int64_t Unreadable = 0;

  // The scan in progress, while ScanFolder runs it (borrowed from ScanFolder).
  ScanSession* RunningScan = nullptr;
  // What a scan's session pumps and reports progress to; InstallScanHooks sets them.
  ScanSession::PumpHook ScanPump;
  ScanSession::ProgressHook ScanProgress;

 private:
  // view::ChartHost, for a navigation step.
  void SetWindowCaption(const std::string& caption) override;
  void RefreshWindow() override;
  void RunOpenCommand() override;
  void SetHourGlass(bool on) override;

  // A tree is loaded or a scan runs: the chart, not the idle prompt, owns the chart area.
  bool ChartShown() const;

  void RegisterHandlers();
  void FindComponents();
  // An arrow key on the chart: moves the key-chosen place and shows its band's tooltip.
  void ChartArrowKey(platform::TArrowKey key);

  platform::TObject* pressSender_ = nullptr;
  std::optional<view::ChartPoint> keyPoint_;
};

// The scan driver: scans FolderPath into a fresh tree (only Open1Click calls it).
void ScanFolder(TDuForm& form);
// Opens what the command line or a drop names: a folder is scanned as if chosen through File >
// Open, a file is read as a scan file; anything else gets a message naming it and why.
void OpenTarget(TDuForm& form, const std::string& path);
// Reads the scan file `file` into a fresh tree shown in place of the old one. A file that
// cannot be read leaves the old tree and says why; a stop leaves no tree, as for a scan.
void LoadScanFile(TDuForm& form, const std::string& file);
// Asks the scan in progress, if any, to stop; the driver then drops its tree.
void StopScan(TDuForm& form);
// Wires a scan's message pump to the application, its progress report to WaitForm, WaitForm's
// Stop to StopScan and its folder name to DuForm's FolderPath. Called once the four windows
// exist.
void InstallScanHooks();

// The main window and the About box, each set as soon as the application starts creating it
// (SelForm and WaitForm belong to their dialogs' units).
extern TDuForm* DuForm;
extern TAboutForm* AboutForm;
// Help, started by the main window's creation and ended by its destruction.
extern std::unique_ptr<platform::HelpSession> HelpStarted;
