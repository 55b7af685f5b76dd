// The Win32 backend: the message loop (PeekMessage / GetMessage), the factories of the peers,
// timers over SetTimer on a hidden message-only window, the message box, the cursor and text
// measurement. Tab and Enter are handled in the loop, before dispatch, the way a dialog
// would: Tab follows the form's tab order, Enter presses the focused or the default button.
#include <map>

#include "ui/win32/Win32Peers.h"

#include <commctrl.h>
#include <objbase.h>

namespace platform {
namespace win32 {
namespace {

// A private message posted only to wake a thread blocked in GetMessage; its handler does nothing.
constexpr UINT kWakeUp = WM_APP + 7;
// The cursor chosen by SetCursor: the wait cursor while busy, otherwise null. Other files read it
// through BusyCursor.
HCURSOR busyCursor = nullptr;

class Win32TimerDriver;

// Receives the timers' ticks and the wake-up messages.
class HiddenWindow final : public Win32Window {
 public:
  // HWND_MESSAGE makes the window message-only: it is never shown and exists just to receive timer
  // and wake-up messages.
  HiddenWindow() { CreateOwn(kHiddenClass, 0, 0, HWND_MESSAGE); }
  ~HiddenWindow() override { DestroyOwnWindow(); }
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_TIMER) {
      // Ticks are looked up by timer id. A WM_TIMER for an id that has since been erased finds
      // nothing and is ignored.
      auto it = timers.find(static_cast<UINT_PTR>(wp));
      if (it != timers.end()) it->second();
      return 0;
    }
    if (msg == kWakeUp) return 0;
    return Default(msg, wp, lp);
  }
  std::map<UINT_PTR, std::function<void()>> timers;
};

class Win32TimerDriver final : public TimerDriver {
 public:
  Win32TimerDriver(HiddenWindow& window, UINT_PTR id, std::function<void()> tick)
      : window_(window), id_(id) {
    // Each driver gets its own id from nextTimer_, which starts at 1, so entries in `timers` never
    // collide.
    window_.timers[id_] = std::move(tick);
  }
  ~Win32TimerDriver() override {
    // The timer is stopped before its callback is removed, so no later tick can reach a destroyed
    // driver.
    Stop();
    window_.timers.erase(id_);
  }
  // SetTimer with an id that is already running replaces that timer, so calling Start again just
  // resets the interval.
  void Start(unsigned intervalMs) override { ::SetTimer(window_.Hwnd(), id_, intervalMs, nullptr); }
  void Stop() override { ::KillTimer(window_.Hwnd(), id_); }

 private:
  HiddenWindow& window_;
  UINT_PTR id_;
};

Win32FormPeer* FormOf(HWND wnd) {
  // Any control inside a form resolves through its root window to that form. The result is null
  // when the root has no form peer.
  return dynamic_cast<Win32FormPeer*>(PeerOf(::GetAncestor(wnd, GA_ROOT)));
}

class Win32Backend final : public Backend {
 public:
  Win32Backend() {
    // COM on the GUI thread: the paint box hands screen readers its IAccessible through it.
    com_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    RegisterClasses();
    // The hidden window is created last, after the window classes it uses have been registered.
    hidden_ = std::make_unique<HiddenWindow>();
  }

  void ProcessEvents() override {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) Dispatch(msg);
  }

  void WaitEvents() override {
    MSG msg;
    // GetMessage blocks until at least one message arrives. It returns 0 for WM_QUIT and -1 on
    // error, and both are filtered out; the queue is then drained without waiting.
    if (::GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
    ProcessEvents();
  }

  // Posting, rather than sending, lets other threads call this without waiting; the message just
  // ends a blocked GetMessage.
  void WakeUp() override { ::PostMessageW(hidden_->Hwnd(), kWakeUp, 0, 0); }

  std::unique_ptr<FormPeer> CreateForm(FormListener& listener) override {
    return std::make_unique<Win32FormPeer>(listener);
  }
  std::unique_ptr<MenuPeer> CreateMenu(FormPeer& form) override {
    return std::make_unique<Win32MenuPeer>(dynamic_cast<Win32FormPeer&>(form));
  }
  std::unique_ptr<PaintBoxPeer> CreatePaintBox(WidgetPeer& parent,
                                               MouseListener& listener) override {
    return std::make_unique<Win32PaintBoxPeer>(HwndOf(parent), listener);
  }
  std::unique_ptr<LabelPeer> CreateLabel(WidgetPeer& parent) override {
    return std::make_unique<Win32LabelPeer>(HwndOf(parent), WindowOf(parent));
  }
  std::unique_ptr<ButtonPeer> CreateButton(WidgetPeer& parent, ClickListener& listener) override {
    return std::make_unique<Win32ButtonPeer>(HwndOf(parent), listener);
  }
  std::unique_ptr<PanelPeer> CreatePanel(WidgetPeer& parent) override {
    return std::make_unique<Win32PanelPeer>(HwndOf(parent));
  }
  std::unique_ptr<ImagePeer> CreateImage(WidgetPeer& parent) override {
    return std::make_unique<Win32ImagePeer>(HwndOf(parent), WindowOf(parent));
  }
  std::unique_ptr<ProgressBarPeer> CreateProgressBar(WidgetPeer& parent) override {
    return std::make_unique<Win32ProgressBarPeer>(HwndOf(parent));
  }
  std::unique_ptr<ToolBarPeer> CreateToolBar(WidgetPeer& parent) override {
    return std::make_unique<Win32ToolBarPeer>(HwndOf(parent));
  }
  std::unique_ptr<SpeedButtonPeer> CreateSpeedButton(WidgetPeer& parent,
                                                     ClickListener& listener) override {
    return std::make_unique<Win32SpeedButtonPeer>(HwndOf(parent), WindowOf(parent), listener);
  }
  std::unique_ptr<ListBoxPeer> CreateListBox(WidgetPeer& parent, ListListener& listener) override {
    return std::make_unique<Win32ListBoxPeer>(HwndOf(parent), listener);
  }
  std::unique_ptr<ComboBoxPeer> CreateComboBox(WidgetPeer& parent,
                                               ComboListener& listener) override {
    return std::make_unique<Win32ComboBoxPeer>(HwndOf(parent), listener);
  }
  std::unique_ptr<TimerDriver> CreateTimerDriver(std::function<void()> tick) override {
    // The timer id counter only grows, so ids are never reused while the backend lives.
    return std::make_unique<Win32TimerDriver>(*hidden_, nextTimer_++, std::move(tick));
  }

  void MessageBox(const std::string& title, const std::string& text) override {
    // The arrow cursor is restored for as long as the modal dialog is up. MB_TASKMODAL disables
    // the thread's top-level windows even when there is no active window to own the box.
    CursorScope arrow(::LoadCursorW(nullptr, IDC_ARROW));
    ::MessageBoxW(::GetActiveWindow(), Widen(text).c_str(), Widen(title).c_str(),
                  MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  }

  std::string ChooseFile(bool save, const std::string& title,
                         const std::string& suggested) override {
    CursorScope arrow(::LoadCursorW(nullptr, IDC_ARROW));
    return ChooseFileWithDialog(save, title, suggested);
  }

  void SetCursor(TCursor cursor) override {
    // Any cursor other than the hourglass clears the busy cursor and shows the arrow.
    busyCursor = cursor == crHourGlass ? ::LoadCursorW(nullptr, IDC_WAIT) : nullptr;
    ::SetCursor(busyCursor ? busyCursor : ::LoadCursorW(nullptr, IDC_ARROW));
  }

  int ScreenWidth() const override { return ::GetSystemMetrics(SM_CXSCREEN); }
  int ScreenHeight() const override { return ::GetSystemMetrics(SM_CYSCREEN); }
  std::vector<TRect> Monitors() const override {
    std::vector<TRect> rects;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, RECT* r, LPARAM data) -> BOOL {
          // The callback is a lambda without captures, so it converts to the plain function
          // pointer EnumDisplayMonitors needs. The vector travels through the LPARAM.
          reinterpret_cast<std::vector<TRect>*>(data)->push_back(
              {r->left, r->top, r->right, r->bottom});
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&rects));
    return rects;
  }
  std::vector<TRect> WorkAreas() const override {
    std::vector<TRect> rects;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, RECT*, LPARAM data) -> BOOL {
          MONITORINFO info{sizeof info, {}, {}, 0};
          ::GetMonitorInfoW(monitor, &info);
          // rcWork is the monitor's area minus taskbars and docked bars, unlike the full rectangle
          // used by Monitors.
          const RECT& r = info.rcWork;
          reinterpret_cast<std::vector<TRect>*>(data)->push_back(
              {r.left, r.top, r.right, r.bottom});
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&rects));
    return rects;
  }

  void MeasureText(const TFont& font, const std::string& text, int& width,
                   int& height) const override {
    // Measured as the screen shows it, in the layer's pixels: rounded up, so the text fits.
    WindowDc screen(nullptr);
    // The system DPI is used because there is no window here to ask. For example, a 13-pixel
    // height at twice 96 DPI becomes 7 layer pixels, since the value is rounded up.
    const UINT dpi = ::GetDpiForSystem();
    UniqueFont gdiFont = CreateGdiFont(font, dpi);
    SelectScope select(screen.get(), gdiFont.get());
    const std::wstring wide = Widen(text);
    SIZE size{};
    ::GetTextExtentPoint32W(screen.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
    width = ToLayerCeil(size.cx, dpi);
    height = ToLayerCeil(size.cy, dpi);
  }

  ~Win32Backend() override {
    if (com_) ::CoUninitialize();
  }

 private:
  bool com_ = false;
  static Win32Window& WindowOf(WidgetPeer& peer) {
    // Client peers report their form as the window whose background they sit on. Any other peer
    // must itself be a Win32Window, or the reference dynamic_cast throws std::bad_cast.
    if (auto* client = dynamic_cast<Win32ClientPeer*>(&peer)) return client->Form();
    return dynamic_cast<Win32Window&>(peer);
  }

  // Tab and Enter act on the form before the focused control sees them; other keys (Escape,
  // Backspace, shortcuts, Alt+Left) go to the focused list and the form first, and on to the
  // control only when neither used them.
  static bool PreTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    Win32FormPeer* form = FormOf(msg.hwnd);
    if (!form) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB) {
      // GetKeyState sets the high bit, which makes the value negative, while Shift is down, so
      // Shift+Tab steps backwards. Tab is always consumed.
      form->Tab(::GetKeyState(VK_SHIFT) < 0);
      return true;
    }
    // Enter is consumed only when the form reports that it used it; otherwise it reaches the
    // focused control.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) return form->Enter(msg.hwnd);
    return form->Key(msg.hwnd, msg.wParam);
  }

  static void Dispatch(const MSG& msg) {
    // A consumed key is neither translated nor dispatched, so it produces no WM_CHAR for the
    // control either.
    if (PreTranslate(msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }

  std::unique_ptr<HiddenWindow> hidden_;
  UINT_PTR nextTimer_ = 1;
};

}  // namespace

HCURSOR BusyCursor() {
  return busyCursor;
}

}  // namespace win32

Backend& CurrentBackend() {
  // Never destroyed: forms owned by the application object may outlive any static here.
  static Backend* backend = new win32::Win32Backend;
  return *backend;
}

}  // namespace platform
