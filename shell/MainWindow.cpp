// The main window's construction, destruction and small commands. The form is built from its
// description first and its creation event (help start-up, settings load) runs before the
// window's own fields are set; it loads the remembered folder into FolderPath.
#include "shell/MainWindow.h"

#include "dialogs/AboutBox.h"
#include "os/Exception.h"
#include "shell/SettingsStore.h"
#include "ui/Application.h"
#include "ui/Help.h"
#include "ui/Screen.h"
#include "view/ChartDrawing.h"
#include "view/ChartTip.h"
#include "view/IdlePrompt.h"
#include "view/KeyPoint.h"
#include "view/Navigation.h"

using platform::TObject;

TDuForm* DuForm = nullptr;
TAboutForm* AboutForm = nullptr;
// Created by FormCreate and released by FormDestroy.
std::unique_ptr<platform::HelpSession> HelpStarted;

TDuForm::TDuForm(TDuForm*& self) : TForm(self) {
  // Handlers are registered ahead of the description and DoCreate, which refer to them by these
  // names.
  RegisterHandlers();
  LoadDescription("DuForm");
  // Runs after LoadDescription, because the components looked up here are created from the
  // description.
  FindComponents();
  DoCreate();
  // These come after DoCreate and overwrite the fields it set. FolderPath is not reset here, so it
  // keeps the folder that FormCreate loaded.
  UpMark.clear();
  Root.reset();
  Busy = false;
  Scanning = false;
  PromptState = 0;
  Current = nullptr;
  // The callbacks read Current each time they run, so tooltips and accessible items follow each
  // navigation step.
  PaintBox1->OnTipText = [this](int x, int y) {
    return view::ChartTip(Current, PaintBox1->Width(), PaintBox1->Height(), x, y);
  };
  PaintBox1->OnArrowKey = [this](platform::TArrowKey key) { ChartArrowKey(key); };
  PaintBox1->OnAccessibleItems = [this] {
    std::vector<platform::TAccessibleItem> items;
    // Each chart band becomes one accessible item. Its name and tip are moved out, since the band
    // list is a temporary.
    for (view::ChartItem& band : view::ChartItems(Current, PaintBox1->Width(), PaintBox1->Height()))
      items.push_back({std::move(band.name), std::move(band.tip), band.left, band.top, band.width,
                       band.height});
    return items;
  };
}

TDuForm::~TDuForm() {
  // The window's strings go first; its destruction event then runs without them.
  std::string().swap(FolderPath);
  std::string().swap(UpMark);
  DoDestroy();
}

void TDuForm::RegisterHandlers() {
  RegisterHandler("Exit1Click", [this](TObject* s) { Exit1Click(s); });
  RegisterHandler("Open1Click", [this](TObject* s) { Open1Click(s); });
  RegisterHandler("OpenScan1Click", [this](TObject* s) { OpenScan1Click(s); });
  RegisterHandler("SaveScan1Click", [this](TObject* s) { SaveScan1Click(s); });
  RegisterCloseHandler("FormClose",
                       [this](TObject* s, platform::TCloseAction& a) { FormClose(s, a); });
  RegisterHandler("FormPaint", [this](TObject* s) { FormPaint(s); });
  RegisterMouseHandler("PaintBox1MouseDown",
                       [this](TObject* s, platform::TMouseButton b, platform::TShiftState sh, int x,
                              int y) { PaintBox1MouseDown(s, b, sh, x, y); });
  RegisterHandler("About1Click", [this](TObject* s) { About1Click(s); });
  RegisterHandler("Timer1Timer", [this](TObject* s) { Timer1Timer(s); });
  RegisterHandler("Contents1Click", [this](TObject* s) { Contents1Click(s); });
  RegisterHandler("FormDestroy", [this](TObject* s) { FormDestroy(s); });
  RegisterHandler("FormCreate", [this](TObject* s) { FormCreate(s); });
  RegisterHandler("OpenButton1Click", [this](TObject* s) { OpenButton1Click(s); });
  RegisterHandler("AboutButtonClick", [this](TObject* s) { AboutButtonClick(s); });
  RegisterKeyHandler("FormKeyDown", [this](TObject* s, platform::TKey& k,
                                           platform::TShiftState sh) { FormKeyDown(s, k, sh); });
  RegisterDropHandler("FormDropFiles", [this](TObject* s, const std::vector<std::string>& p) {
    FormDropFiles(s, p);
  });
}

void TDuForm::FindComponents() {
  PaintBox1 = &Component<platform::TPaintBox>("PaintBox1");
  MainMenu1 = &Component<platform::TMainMenu>("MainMenu1");
  File1 = &Component<platform::TMenuItem>("File1");
  Open1 = &Component<platform::TMenuItem>("Open1");
  OpenScan1 = &Component<platform::TMenuItem>("OpenScan1");
  SaveScan1 = &Component<platform::TMenuItem>("SaveScan1");
  N2 = &Component<platform::TMenuItem>("N2");
  Exit1 = &Component<platform::TMenuItem>("Exit1");
  Help1 = &Component<platform::TMenuItem>("Help1");
  Contents1 = &Component<platform::TMenuItem>("Contents1");
  About1 = &Component<platform::TMenuItem>("About1");
  Timer1 = &Component<platform::TTimer>("Timer1");
  PaintBox2 = &Component<platform::TPaintBox>("PaintBox2");
  ToolBar1 = &Component<platform::TToolBar>("ToolBar1");
  OpenButton1 = &Component<platform::TSpeedButton>("OpenButton1");
  AboutButton = &Component<platform::TSpeedButton>("AboutButton");
}

void TDuForm::Exit1Click(TObject*) {
  Close();
}

void TDuForm::FormClose(TObject*, platform::TCloseAction& Action) {
  if (Scanning) {
    // The running scan stops after the entry in hand and the driver discards its tree.
    StopScan(*this);
    // The close is refused this time. The window stays open until a later close finds no scan
    // running.
    Action = platform::caNone;
    return;
  }
  // A close with no scan running frees the tree, and Current is cleared so it cannot point into
  // it.
  Root.reset();
  Current = nullptr;
}

bool TDuForm::ChartShown() const {
  return Root != nullptr || Scanning;
}

void TDuForm::FormPaint(TObject*) {
  // The idle prompt owns the chart area until a scan starts; the chart owns it from then on.
  Timer1->SetEnabled(!ChartShown());
  if (!ChartShown()) return;
  // Each chart paint resets the timer to the prompt's first interval, so the prompt starts from
  // that interval when it is next enabled.
  Timer1->SetInterval(view::kIdlePromptFirstIntervalMs);
  view::PaintChart({PaintBox1->Canvas(), PaintBox1->Width(), PaintBox1->Height()}, Root.get(),
                   Current, UpMark);
}

void TDuForm::PaintBox1MouseDown(TObject* Sender, platform::TMouseButton, platform::TShiftState,
                                 int X, int Y) {
  // Kept so that RunOpenCommand, called from a navigation step, can hand it on to Open1Click.
  pressSender_ = Sender;
  view::PressChart(*this, {Root.get(), Current, Busy, UpMark}, PaintBox1->Width(),
                   PaintBox1->Height(), X, Y);
}

void TDuForm::ChartArrowKey(platform::TArrowKey key) {
  const int w = PaintBox1->Width(), h = PaintBox1->Height();
  // The move starts from the previous key point. When it gives none, no tooltip is shown.
  keyPoint_ = view::MoveKeyPoint(Current, w, h, keyPoint_, key);
  if (keyPoint_)
    PaintBox1->ShowTip(keyPoint_->x, keyPoint_->y,
                       view::ChartTip(Current, w, h, keyPoint_->x, keyPoint_->y));
}

void TDuForm::About1Click(TObject*) {
  // The button stays off while the modal box is up. It is turned back on both after a normal
  // return and before an exception is rethrown.
  AboutButton->SetEnabled(false);
  try {
    AboutForm->ShowModal();
  } catch (...) {
    AboutButton->SetEnabled(true);
    throw;
  }
  AboutButton->SetEnabled(true);
}

void TDuForm::Timer1Timer(TObject*) {
  view::TickIdlePrompt({PaintBox2->Canvas(), PaintBox2->Width(), PaintBox2->Height()},
                       PaintBox1->Canvas(), Width(), Height(), ChartShown(), PromptState, *Timer1);
}

void TDuForm::Contents1Click(TObject*) {
  // A help file that cannot be shown is reported, rather than the menu doing nothing.
  constexpr const char* kHelpFile = "Ombrelith.chm";
  // A false result becomes an exception naming the file, so the failure is shown to the user.
  if (!platform::OpenHelpFile(kHelpFile))
    throw platform::Exception(std::string("Cannot open the help file ") + kHelpFile +
                              ": it is missing beside the program or cannot be read.");
}

void TDuForm::FormDestroy(TObject*) {
  // Help windows are closed before the help session is released, and the window placement is saved
  // after.
  platform::CloseHelpWindows();
  HelpStarted.reset();
  SavePlacement(*this);
}

void TDuForm::FormCreate(TObject*) {
  HelpStarted = std::make_unique<platform::HelpSession>();
  LoadPlacement();
  FolderPath = LoadFolderPath();
}

void TDuForm::OpenButton1Click(TObject* Sender) {
  Open1Click(Sender);
}

void TDuForm::AboutButtonClick(TObject* Sender) {
  About1Click(Sender);
}

void TDuForm::FormKeyDown(TObject*, platform::TKey& Key, platform::TShiftState Shift) {
  // Backspace and Alt+Left take the chart up one folder, as a press on the up bar does.
  const bool up = (Key == platform::vkBack && Shift == 0) ||
                  (Key == platform::vkLeft && Shift == platform::ssAlt);
  if (!up) return;
  // Setting Key to 0 consumes the keystroke, so it goes no further.
  Key = 0;
  view::GoUp(*this, {Root.get(), Current, Busy, UpMark});
}

void TDuForm::ShowFolderCaption(const std::string& folderPath) {
  SetWindowCaption(view::ChartCaption(folderPath));
}

void TDuForm::SetWindowCaption(const std::string& caption) {
  // A loaded scan, and folders that could not be read, are said in every caption, wherever
  // the user goes in the tree.
  std::string text = caption;
  // For example, caption "C:\a", LoadedFrom "x.json" and Unreadable 3 give "C:\a (scan file
  // x.json) (3 folders could not be read)". When Unreadable is 0, nothing is added for it.
  if (!LoadedFrom.empty()) text += " (scan file " + LoadedFrom + ")";
  if (Unreadable == 1) text += " (1 folder could not be read)";
  if (Unreadable > 1) text += " (" + std::to_string(Unreadable) + " folders could not be read)";
  SetCaption(text);
}

void TDuForm::RefreshWindow() {
  Refresh();
}

void TDuForm::RunOpenCommand() {
  // Open1Click ignores its sender, so a pressSender_ still null before any press makes no
  // difference.
  Open1Click(pressSender_);
}

void TDuForm::SetHourGlass(bool on) {
  platform::Screen->SetCursor(on ? platform::crHourGlass : platform::crDefault);
}
