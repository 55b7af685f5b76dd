// The window-system layer's Win32-only checks, with real windows under Wine (or Windows): the
// form's sizes, menu, close box, modal loop, Enter and Escape, shortcut keys, dropped files, speed
// buttons, the hourglass, the progress bar and the font, read from the native windows. The checks
// both backends share are in tests/ui.
#include <gtest/gtest.h>

#include "Probe.h"
#include "TestForm.h"
#include "Win32Windows.h"
#include "ui/Application.h"
#include "ui/Menus.h"
#include "ui/Screen.h"
#include "ui/Timer.h"
#include "ui/win32/Win32Accessible.h"

// After <windows.h>, which Win32Windows.h brings in.
#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace platform::testing {
namespace {

// A form for the dialog test to disable.
constexpr const char* kOther = R"({"Name": "Other", "ClientWidth": 60, "ClientHeight": 40,
  "Left": 40, "Top": 40})";

constexpr const char* kMainLike = R"({
  "Name": "MainLike", "Caption": "Ombrelith", "ClientWidth": 538, "ClientHeight": 531,
  "Left": 10, "Top": 20, "Color": "clBlack", "BorderIcons": ["biSystemMenu", "biMaximize"],
  "Events": {"OnClose": "FormClose", "OnKeyDown": "FormKeyDown", "OnDropFiles": "FormDrop"},
  "Components": [
    {"Kind": "TMainMenu", "Name": "MainMenu1", "Items": [
      {"Name": "File1", "Caption": "&File", "Items": [
        {"Name": "Open1", "Caption": "&Open...", "ShortCut": "F2",
         "Events": {"OnClick": "Open1Click"}},
        {"Name": "N2", "Caption": "-"},
        {"Name": "Exit1", "Caption": "E&xit", "Events": {"OnClick": "Exit1Click"}}]},
      {"Name": "Help1", "Caption": "&Help", "Items": [
        {"Name": "About1", "Caption": "&About...", "Events": {"OnClick": "About1Click"}}]}]},
    {"Kind": "TToolBar", "Name": "ToolBar1", "Align": "alTop", "Height": 41,
     "Color": "clInactiveBorder", "EdgeBorders": ["ebLeft", "ebTop", "ebRight", "ebBottom"],
     "Components": [
       {"Kind": "TSpeedButton", "Name": "OpenButton1", "Left": 0, "Top": 0, "Width": 33,
        "Height": 41, "Hint": "Open", "Events": {"OnClick": "Open1Click"}}]},
    {"Kind": "TPaintBox", "Name": "PaintBox1", "Align": "alClient", "Color": "clBlack",
     "Events": {"OnMouseDown": "PaintBox1MouseDown"}},
    {"Kind": "TProgressBar", "Name": "Bar", "Left": 300, "Top": 5, "Width": 100, "Height": 16,
     "Smooth": true, "Min": 0, "Max": 100}]})";

class MainLikeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm(kMainLike, [this](TestForm& f) {
      for (const char* name : {"Open1Click", "Exit1Click", "About1Click"})
        f.RegisterHandler(name, [this, name](TObject*) { calls.push_back(name); });
      f.RegisterCloseHandler("FormClose", [this](TObject*, TCloseAction& action) {
        calls.push_back("FormClose");
        if (refuseClose) action = caNone;
      });
      f.RegisterMouseHandler("PaintBox1MouseDown",
                             [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
                               presses.push_back({b, s, x, y});
                             });
      f.RegisterKeyHandler("FormKeyDown", [this](TObject*, TKey& key, TShiftState) {
        keys.push_back(key);
        if (key == vkBack) key = 0;
      });
      f.RegisterDropHandler("FormDrop", [this](TObject*, const std::vector<std::string>& paths) {
        drops.push_back(paths);
      });
    });
    wnd = FormWindow(*form);
  }
  void TearDown() override { form.reset(); }

  struct Press {
    TMouseButton button;
    TShiftState shift;
    int x, y;
  };
  std::unique_ptr<TestForm> form;
  HWND wnd = nullptr;
  std::vector<std::string> calls;
  std::vector<Press> presses;
  std::vector<TKey> keys;
  std::vector<std::vector<std::string>> drops;
  bool refuseClose = false;
};

TEST_F(MainLikeTest, SizesCaptionAndFrameFollowTheDescription) {
  form->Show();
  PumpUntil([] { return false; }, 100);
  RECT client;
  GetClientRect(wnd, &client);
  EXPECT_EQ(client.right, 538);
  EXPECT_EQ(client.bottom, 531) << "the client area lies below the menu bar";
  RECT frame;
  GetWindowRect(wnd, &frame);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(form->Width(), frame.right - frame.left);
  wchar_t title[64] = {};
  GetWindowTextW(wnd, title, 64);
  EXPECT_STREQ(title, L"Ombrelith");
  const LONG_PTR style = GetWindowLongPtrW(wnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_THICKFRAME);

  auto& box = form->Component<TPaintBox>("PaintBox1");
  EXPECT_EQ((TRect{box.Left(), box.Top(), box.Width(), box.Height()}), (TRect{0, 41, 538, 490}));
  RECT boxRect;
  GetWindowRect(ControlWindow(box), &boxRect);
  MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&boxRect), 2);
  EXPECT_EQ(boxRect.top, 41);
  EXPECT_EQ(boxRect.bottom - boxRect.top, 490);
}

// Moved to a monitor at 144 DPI (150 %): the client area keeps its size in the layer's pixels
// and grows to 1.5 times in device pixels, the controls with it; the paint box draws at device
// resolution (a one-pixel outline two device pixels wide, text in a taller font) and reports
// presses in the layer's pixels.
TEST_F(MainLikeTest, AMoveToAMonitorOfAnotherDpiScalesTheFormAndItsControls) {
  form->Show();
  PumpUntil([] { return false; }, 100);
  auto& box = form->Component<TPaintBox>("PaintBox1");
  auto textRows = [&box] {  // rows of the box's bitmap holding white text at the left
    box.Canvas().Brush.Color = clBlack;
    box.Canvas().FillRect({0, 0, 100, 40});
    box.Canvas().Font.Color = clWhite;
    box.Canvas().TextOut(2, 2, "Hg");
    int rows = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        if (Backing(box, x, y) == clWhite) {
          ++rows;
          break;
        }
    return rows;
  };
  const int rowsAt96 = textRows();

  RECT frame;
  GetWindowRect(wnd, &frame);
  const RECT suggested{frame.left, frame.top, frame.left + (frame.right - frame.left) * 3 / 2,
                       frame.top + (frame.bottom - frame.top) * 3 / 2};
  SendMessageW(wnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  PumpUntil([] { return false; }, 100);

  EXPECT_EQ(form->ClientWidth(), 538);
  EXPECT_EQ(form->ClientHeight(), 531);
  RECT client;
  GetClientRect(wnd, &client);
  EXPECT_EQ(client.right, 807);
  EXPECT_EQ(client.bottom, 797);
  auto placed = [this](TControl& control) {  // in the form's client area, device pixels
    RECT r;
    GetWindowRect(ControlWindow(control), &r);
    MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&r), 2);
    return TRect{r.left, r.top, r.right, r.bottom};
  };
  EXPECT_EQ(placed(box), (TRect{0, 62, 807, 797}));
  EXPECT_EQ(placed(form->Component<TControl>("ToolBar1")), (TRect{0, 0, 807, 62}));
  EXPECT_EQ(placed(form->Component<TControl>("Bar")), (TRect{450, 8, 600, 32}));
  EXPECT_EQ(box.Width(), 538);
  EXPECT_EQ(box.Height(), 490);

  box.Canvas().Pen.Color = clAqua;
  box.Canvas().Brush.Color = clBlack;
  box.Canvas().Rectangle(10, 10, 20, 20);  // device 15..29
  const struct {
    int x, y;
    TColor color;
  } pixels[] = {{14, 20, clBlack}, {15, 20, clAqua},  {16, 20, clAqua},  {17, 20, clBlack},
                {28, 20, clAqua},  {29, 20, clAqua},  {30, 20, clBlack}, {20, 15, clAqua},
                {20, 16, clAqua},  {20, 17, clBlack}, {20, 29, clAqua},  {20, 30, clBlack}};
  for (const auto& p : pixels) EXPECT_EQ(Backing(box, p.x, p.y), p.color) << p.x << ", " << p.y;
  const int rowsAt144 = textRows();
  EXPECT_GE(rowsAt144 * 4, rowsAt96 * 5)
      << rowsAt96 << " rows of text at 96 DPI, " << rowsAt144 << " at 144";

  SendMessageW(ControlWindow(box), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 45));
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].x, 20);
  EXPECT_EQ(presses[0].y, 30);
}

TEST_F(MainLikeTest, MenuHasAccessLettersAndItsItemsAndButtonsRunTheirHandlers) {
  HMENU bar = GetMenu(wnd);
  ASSERT_NE(bar, nullptr);
  wchar_t text[32] = {};
  GetMenuStringW(bar, 0, text, 32, MF_BYPOSITION);
  EXPECT_STREQ(text, L"&File");
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
  GetMenuStringW(file, 2, text, 32, MF_BYPOSITION);
  EXPECT_STREQ(text, L"E&xit");

  PostMessageW(wnd, WM_COMMAND, GetMenuItemID(file, 2), 0);
  PostMessageW(wnd, WM_COMMAND, GetMenuItemID(GetSubMenu(bar, 1), 0), 0);
  HWND button = ControlWindow(form->Component<TSpeedButton>("OpenButton1"));
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // A press let go outside the button is no click.
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  PumpUntil([this] { return calls.size() >= 3; });
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(calls, (std::vector<std::string>{"Exit1Click", "About1Click", "Open1Click"}));

  form->Component<TMenuItem>("File1").SetEnabled(false);
  EXPECT_TRUE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_GRAYED);
  form->Component<TMenuItem>("File1").SetEnabled(true);
  EXPECT_FALSE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_GRAYED);
  form->Component<TMenuItem>("Open1").SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(file), 2);
  form->Component<TMenuItem>("Open1").SetVisible(true);
  GetMenuStringW(file, 0, text, 32, MF_BYPOSITION);
  EXPECT_STREQ(text, L"&Open...\tF2");
}

TEST_F(MainLikeTest, KeysGoToTheMenusShortcutsThenToTheForm) {
  HWND box = ControlWindow(form->Component<TPaintBox>("PaintBox1"));
  SetFocus(wnd);
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_F2, 0);    // Open1's shortcut
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_BACK, 0);  // the form's handler uses it
  PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);       // no cancel button: the handler sees it
  PumpUntil([this] { return keys.size() >= 2; });
  EXPECT_EQ(calls, std::vector<std::string>{"Open1Click"});
  EXPECT_EQ(keys, (std::vector<TKey>{vkBack, vkEscape}));
  // A greyed menu's shortcut runs nothing.
  form->Component<TMenuItem>("File1").SetEnabled(false);
  PostMessageW(wnd, WM_KEYDOWN, VK_F2, 0);
  PostMessageW(wnd, WM_KEYDOWN, VK_BACK, 0);
  PumpUntil([this] { return keys.size() >= 3; });
  EXPECT_EQ(calls, std::vector<std::string>{"Open1Click"});
}

TEST_F(MainLikeTest, WmDropFilesGivesTheDroppedPathsInOrderAsUtf8) {
  EXPECT_TRUE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // The block a drop source hands over: DROPFILES, then the wide paths, each ended by a
  // null, and a second null after the last.
  const std::wstring names =
      std::wstring(L"C:\\na\u00efve\\dir") + L'\0' + L"C:\\b.json" + L'\0' + L'\0';
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  ASSERT_NE(block, nullptr);
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(),
         names.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  PostMessageW(wnd, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  PumpUntil([this] { return !drops.empty(); });
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0], (std::vector<std::string>{"C:\\na\xC3\xAFve\\dir", "C:\\b.json"}));
  // Refused for a while (during a scan): the window takes no drops.
  form->SetAcceptDrops(false);
  EXPECT_FALSE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  form->SetAcceptDrops(true);
  EXPECT_TRUE(GetWindowLongPtrW(wnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(MainLikeTest, PaintBoxReportsButtonsShiftAndTheDoubleClick) {
  HWND box = ControlWindow(form->Component<TPaintBox>("PaintBox1"));
  PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  PostMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 40));
  PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(7, 9));
  PumpUntil([this] { return presses.size() >= 3; });
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0].button, mbLeft);
  EXPECT_EQ(presses[0].shift & ssDouble, 0u);
  EXPECT_EQ(presses[0].x, 30);
  EXPECT_EQ(presses[0].y, 40);
  EXPECT_TRUE(presses[1].shift & ssDouble);
  EXPECT_EQ(presses[2].button, mbRight);
  EXPECT_TRUE(presses[2].shift & ssShift);
  EXPECT_EQ(presses[2].x, 7);
}

// Screen readers (MSAA) find the paint box as a list of its owner's items; the arrow keys
// reach the owner. The IAccessible is checked as the paint box makes it, not through
// AccessibleObjectFromWindow: under the test's Wine prefix that call ends in E_NOINTERFACE
// while unmarshalling, with Wine reporting that its RPC service could not start.
TEST_F(MainLikeTest, PaintBoxIsAnAccessibleListAndTakesTheArrowKeys) {
  struct Owner : MouseListener {
    void PeerMouseDown(TMouseButton, TShiftState, int, int) override {}
    std::string PeerTipText(int, int) override { return {}; }
    void PeerArrowKey(TArrowKey) override {}
    std::vector<TAccessibleItem> PeerAccessibleItems() override {
      return {{"a.bin, 1,234 bytes, 25.0% of d", "", 20, 0, 169, 100},
              {"b, 3,702 bytes, 75.0% of d", "", 20, 100, 169, 300}};
    }
  } owner;
  auto& paintBox = form->Component<TPaintBox>("PaintBox1");
  HWND box = ControlWindow(paintBox);
  IAccessible* list = win32::NewPaintBoxAccessible(box, owner);
  long count = 0;
  EXPECT_EQ(list->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  VARIANT self{}, second{}, beyond{}, role{};
  self.vt = second.vt = beyond.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  second.lVal = 2;
  beyond.lVal = 3;
  EXPECT_EQ(list->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_LIST);
  EXPECT_EQ(list->get_accRole(second, &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_LISTITEM);
  BSTR name = nullptr;
  ASSERT_EQ(list->get_accName(second, &name), S_OK);
  EXPECT_EQ(std::wstring(name), L"b, 3,702 bytes, 75.0% of d");
  SysFreeString(name);
  EXPECT_EQ(list->get_accName(beyond, &name), E_INVALIDARG);
  long x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(list->accLocation(&x, &y, &w, &h, second), S_OK);
  POINT origin{0, 0};
  ClientToScreen(box, &origin);
  EXPECT_EQ(x, origin.x + 20);
  EXPECT_EQ(y, origin.y + 100);
  EXPECT_EQ(h, 300);
  VARIANT hit{};
  EXPECT_EQ(list->accHitTest(origin.x + 30, origin.y + 150, &hit), S_OK);
  EXPECT_EQ(hit.lVal, 2);
  list->Release();

  std::vector<TArrowKey> keys;
  paintBox.OnArrowKey = [&](TArrowKey key) { keys.push_back(key); };
  SendMessageW(box, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(box, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(keys, (std::vector<TArrowKey>{akDown, akLeft}));
}

TEST_F(MainLikeTest, TheCloseBoxAsksOnCloseWhichMayRefuse) {
  form->Show();
  refuseClose = true;
  PostMessageW(wnd, WM_CLOSE, 0, 0);
  PumpUntil([this] { return !calls.empty(); });
  EXPECT_EQ(calls, std::vector<std::string>{"FormClose"});
  EXPECT_TRUE(IsWindowVisible(wnd));
  refuseClose = false;
  PostMessageW(wnd, WM_CLOSE, 0, 0);
  PumpUntil([this] { return calls.size() >= 2; });
  EXPECT_FALSE(IsWindowVisible(wnd)) << "a form that is not the main form hides";
}

TEST_F(MainLikeTest, SmoothProgressBarTakesRangeAndPosition) {
  auto& bar = form->Component<TProgressBar>("Bar");
  HWND w = ControlWindow(bar);
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & PBS_SMOOTH);
  bar.SetPosition(42);
  EXPECT_EQ(SendMessageW(w, PBM_GETPOS, 0, 0), 42);
  bar.SetPosition(250);
  EXPECT_EQ(SendMessageW(w, PBM_GETPOS, 0, 0), 100);
}

TEST_F(MainLikeTest, TheHourglassShowsOverTheWindowsUntilTheCursorIsRestored) {
  HWND box = ControlWindow(form->Component<TPaintBox>("PaintBox1"));
  Screen->SetCursor(crHourGlass);
  SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  Screen->SetCursor(crDefault);
  SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(box),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

constexpr const char* kDialog = R"({
  "Name": "Dialog", "Caption": "Pick", "ClientWidth": 200, "ClientHeight": 80,
  "BorderStyle": "bsDialog", "Left": 300, "Top": 300,
  "Components": [
    {"Kind": "TButton", "Name": "OK", "Caption": "OK", "Left": 10, "Top": 40, "Width": 75,
     "Height": 25, "ModalResult": 1, "Default": true, "TabOrder": 0,
     "Events": {"OnClick": "OkClick"}},
    {"Kind": "TButton", "Name": "Cancel", "Caption": "Cancel", "Left": 100, "Top": 40,
     "Width": 75, "Height": 25, "ModalResult": 2, "Cancel": true, "TabOrder": 1}]})";

TEST(DialogTest, ModalDisablesTheOtherFormsAndEnterPressesTheFocusedOrDefaultButton) {
  auto other = MakeForm(kOther);
  other->Show();
  int okClicks = 0;
  auto dialog = MakeForm(
      kDialog, [&](TestForm& f) { f.RegisterHandler("OkClick", [&](TObject*) { ++okClicks; }); });
  HWND dlg = FormWindow(*dialog);
  HWND cancel = ControlWindow(dialog->Component<TButton>("Cancel"));

  // Seen from inside the modal loop: the other form takes no input, then Enter on the
  // focused OK button (the first in the tab order) closes the dialog.
  bool otherDisabled = false;
  TTimer probe(CurrentBackend().CreateTimerDriver([&] { probe.Tick(); }));
  probe.SetInterval(50);
  int step = 0;
  probe.OnTimer = [&](TObject*) {
    if (step++ != 0) return;
    otherDisabled = !IsWindowEnabled(FormWindow(*other));
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  };
  probe.SetEnabled(true);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  probe.SetEnabled(false);
  EXPECT_TRUE(otherDisabled);
  EXPECT_EQ(okClicks, 1);
  EXPECT_TRUE(IsWindowEnabled(FormWindow(*other)));
  EXPECT_FALSE(IsWindowVisible(dlg));

  // Tab moves the focus to Cancel; Enter then presses Cancel, not the default button.
  step = 0;
  probe.OnTimer = [&](TObject*) {
    if (step == 0) PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    if (step == 2) PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    ++step;
  };
  probe.SetEnabled(true);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  probe.SetEnabled(false);
  EXPECT_EQ(okClicks, 1);
  EXPECT_NE(GetFocus(), cancel);  // hidden again

  // Escape presses the cancel button, wherever the focus is.
  step = 0;
  probe.OnTimer = [&](TObject*) {
    if (step++ == 0) PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  };
  probe.SetEnabled(true);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  probe.SetEnabled(false);
  EXPECT_EQ(okClicks, 1);

  // The close box gives mrCancel.
  step = 0;
  probe.OnTimer = [&](TObject*) {
    if (step++ == 0) PostMessageW(dlg, WM_CLOSE, 0, 0);
  };
  probe.SetEnabled(true);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST(FontTest, TheJapaneseFaceIsAskedForWithTheShiftJisCharsetAtTheWindowsDpi) {
  for (const auto& [dpi, height] : {std::pair{96u, -12}, {120u, -15}, {144u, -18}, {192u, -24}}) {
    win32::UniqueFont font = win32::CreateGdiFont(TFont{}, dpi);
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(font.get(), sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(lf.lfHeight, height) << dpi << " DPI";
  }
}

// A face that is not installed (as the Japanese one may not be) gives way to an installed
// proportional face, never to the monospace fallback that cuts the designed texts.
TEST(FontTest, AMissingFaceIsReplacedByAProportionalOne) {
  TFont wanted;
  wanted.Name = "Ombrelith No Such Face";
  win32::UniqueFont font = win32::CreateGdiFont(wanted, 96);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(font.get(), sizeof lf, &lf), 0);
  EXPECT_STRNE(lf.lfFaceName, L"Ombrelith No Such Face");
  EXPECT_EQ(win32::InstalledFace(lf.lfFaceName), lf.lfFaceName);

  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.get());
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  SIZE narrow{}, wide{};
  GetTextExtentPoint32W(dc, L"iiiiiiiiii", 10, &narrow);
  GetTextExtentPoint32W(dc, L"WWWWWWWWWW", 10, &wide);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_LT(narrow.cx * 2, wide.cx) << "a monospace face";
}

// The Win32 backend's one conversion of the layer's 8-bit text, from the ANSI code page, which
// the manifest makes UTF-8: each invalid piece of a name in another encoding shows as U+FFFD.
TEST(TextTest, NamesWidenFromUtf8AndInvalidBytesShowAsReplacementMarks) {
  ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
  EXPECT_EQ(win32::Widen("\xE5\x86\x99\xE7\x9C\x9F : 0K"), L"\x5199\x771F : 0K");
  EXPECT_EQ(win32::Widen("caf\xE9.txt : 2K"), L"caf\xFFFD.txt : 2K");
}

}  // namespace
}  // namespace platform::testing
