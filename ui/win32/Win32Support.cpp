// What every Win32 peer shares: the window classes and their window procedure, which hands
// each message to the peer stored in the window, the list of live peers, the DPI a window
// shows at, and the conversions of text, colours, fonts and pictures to GDI's.
#include <algorithm>
#include <cmath>
#include <map>

#include "ui/win32/Win32Peers.h"

namespace platform::win32 {

const wchar_t* const kFormClass = L"OmbrelithForm";
const wchar_t* const kChildClass = L"OmbrelithChild";
const wchar_t* const kHiddenClass = L"OmbrelithHidden";

namespace {
// Never destroyed: peers of forms the application object owns may outlive any static here.
std::vector<Win32Window*>& LivePeers() {
  static auto* peers = new std::vector<Win32Window*>;
  return *peers;
}
}  // namespace

// Each peer adds itself in its constructor, before any window exists, and removes itself in its
// destructor, so All() lists the peers not yet destroyed, including those whose window is gone or
// was never made.
Win32Window::Win32Window() {
  LivePeers().push_back(this);
}

Win32Window::~Win32Window() {
  auto& peers = LivePeers();
  peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
}

const std::vector<Win32Window*>& Win32Window::All() {
  return LivePeers();
}

// A null handle gives the design DPI. Otherwise a root that is a form answers with the DPI the
// form keeps, so every control scales with its form even while a move between monitors is being
// handled.
UINT DpiOf(HWND wnd) {
  if (!wnd) return kDesignDpi;
  // Every window of ours lies on a form (its root), which knows the DPI it is shown at.
  if (auto* form = dynamic_cast<Win32FormPeer*>(PeerOf(::GetAncestor(wnd, GA_ROOT))))
    return form->Dpi();
  // GetDpiForWindow answers 0 for a handle that is not a window; the design DPI then makes
  // ToDevice and ToLayer return their input unchanged.
  const UINT dpi = ::GetDpiForWindow(wnd);
  return dpi ? dpi : kDesignDpi;
}

Win32Window* PeerOf(HWND wnd) {
  // Reads the pointer that PeerWndProc or CreateSystem stored. WM_NCDESTROY and DestroyOwnWindow
  // store 0 when they cut the link, so a window after that reads as having no peer.
  return wnd ? reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA)) : nullptr;
}

// The client peer has no window of its own, so controls on it are parented to the form's window.
// Any other peer must also be a Win32Window, or the cast to a reference throws std::bad_cast.
HWND HwndOf(WidgetPeer& peer) {
  if (auto* client = dynamic_cast<Win32ClientPeer*>(&peer)) return client->Form().Hwnd();
  return dynamic_cast<Win32Window&>(peer).Hwnd();
}

LRESULT CALLBACK PeerWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // CreateOwn passes `this` as the creation parameter. The peer is linked here, before
  // CreateWindowExW returns, so hwnd_ is already set for WM_CREATE and every later message.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* peer = static_cast<Win32Window*>(cs->lpCreateParams);
    peer->hwnd_ = wnd;
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
  }
  Win32Window* peer = PeerOf(wnd);
  // A top-level window can get messages before WM_NCCREATE, such as WM_GETMINMAXINFO. These find
  // no peer yet and get the default handling.
  if (!peer) return ::DefWindowProcW(wnd, msg, wp, lp);
  // WM_NCDESTROY is the last message a window gets. The link is cut both ways here: the peer stops
  // holding a dead handle, and the handle stops reaching the peer.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    peer->hwnd_ = nullptr;
    return ::DefWindowProcW(wnd, msg, wp, lp);
  }
  return peer->Handle(msg, wp, lp);
}

void RegisterClasses() {
  // Registration runs once per process; later calls from CreateOwn return at once.
  static bool done = false;
  if (done) return;
  done = true;
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PeerWndProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = kFormClass;
  ::RegisterClassExW(&wc);
  // Child windows get double-click messages. The form class was registered with style 0 from the
  // zeroed structure, and the hidden class clears the style again below.
  wc.style = CS_DBLCLKS;
  // Only the form class has the executable's icon; child and hidden windows have none.
  wc.hIcon = nullptr;
  wc.lpszClassName = kChildClass;
  ::RegisterClassExW(&wc);
  wc.style = 0;
  wc.lpszClassName = kHiddenClass;
  ::RegisterClassExW(&wc);
}

LRESULT Win32Window::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  return Default(msg, wp, lp);
}

LRESULT Win32Window::Default(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      LRESULT result = 0;
      Win32Window* child = PeerOf(reinterpret_cast<HWND>(lp));
      if (child && child->Notify(msg, wp, lp, result)) return result;
      break;
    }
    case WM_DRAWITEM: {
      LRESULT result = 0;
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      Win32Window* child = PeerOf(item->hwndItem);
      if (child && child->Notify(msg, wp, lp, result)) return result;
      break;
    }
    case WM_SETCURSOR:
      if (HCURSOR busy = BusyCursor(); busy && LOWORD(lp) == HTCLIENT) {
        ::SetCursor(busy);
        return TRUE;
      }
      break;
  }
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

namespace {
// Windows puts a new child at the bottom of its siblings; the layer's later controls lie on
// top of the earlier ones.
void RaiseAmongSiblings(HWND wnd) {
  ::SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
}  // namespace

// hwnd_ is set inside WM_NCCREATE, not from the return value. A window that fails after that point
// is destroyed, and its WM_NCDESTROY clears hwnd_ again, so a null hwnd_ here means creation
// failed. Clearing the last error first keeps the reported code from an earlier call out of the
// message.
void Win32Window::CreateOwn(const wchar_t* cls, DWORD style, DWORD exStyle, HWND parent) {
  RegisterClasses();
  ::SetLastError(0);
  ::CreateWindowExW(exStyle, cls, L"", style, 0, 0, 0, 0, parent, nullptr,
                    ::GetModuleHandleW(nullptr), this);
  if (!hwnd_)
    throw Exception("CreateWindowEx failed for a window of class " + Narrow(cls) + ", error " +
                    std::to_string(::GetLastError()));
  // Only child windows are raised among their siblings; forms keep the place the system gives
  // them.
  if (style & WS_CHILD) RaiseAmongSiblings(hwnd_);
}

// System controls run their own window procedure, so no WM_NCCREATE links the peer. It is attached
// after creation instead, and Default finds it from a notification's lParam. Every control gets
// its own id from one counter shared by all peers, starting at 1000.
void Win32Window::CreateSystem(const wchar_t* cls, DWORD style, DWORD exStyle, HWND parent) {
  static UINT nextId = 1000;
  hwnd_ = ::CreateWindowExW(exStyle, cls, L"", style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nextId++)),
                            ::GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_)
    throw Exception("CreateWindowEx failed for a " + Narrow(cls) + " control, error " +
                    std::to_string(::GetLastError()));
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RaiseAmongSiblings(hwnd_);
}

void Win32Window::DestroyOwnWindow() {
  if (!hwnd_) return;
  // The handle is copied because, for our own classes, WM_NCDESTROY inside DestroyWindow sets
  // hwnd_ to nullptr.
  HWND wnd = hwnd_;
  ::DestroyWindow(wnd);
  // If the window outlives DestroyWindow, its pointer to this peer is cleared, so no later message
  // reaches a peer being destroyed.
  if (::IsWindow(wnd)) ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
}

std::wstring Widen(const std::string& text, UINT codePage) {
  // An empty input returns at once, since a length of 0 makes MultiByteToWideChar fail. The first
  // call measures the result and the second fills it.
  if (text.empty()) return {};
  const int n =
      ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::wstring Widen(const std::string& text) {
  return Widen(text, CP_ACP);
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
  return narrow;
}

COLORREF ToColorRef(TColor color) {
  // A system colour keeps its GetSysColor index in the low byte, so kSystemColorFlag |
  // COLOR_BTNTEXT becomes GetSysColor(COLOR_BTNTEXT). Any other colour is taken as 0x00BBGGRR.
  if (IsSystemColor(color)) return ::GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0x00FFFFFF);
}

namespace {

// The relative luminance of a colour, from 0 (black) to 1 (white).
double Luminance(COLORREF c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    // The sRGB channel made linear: 0 stays 0, and 255 gives s = 1, which becomes 1.
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) +
         0.0722 * channel(GetBValue(c));
}

double Contrast(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The ratio runs from 1, for equal luminances, to 21, for black on white: (1 + 0.05) / (0 +
  // 0.05).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TColor ReadableOn(TColor text, TColor background) {
  const COLORREF back = ToColorRef(background);
  if (Contrast(ToColorRef(text), back) >= 4.5) return text;
  // A tie goes to black. For example, white text on white has contrast 1, below 4.5; black then
  // reads at 21 against white's 1, so clBlack is returned.
  return Contrast(RGB(0, 0, 0), back) >= Contrast(RGB(255, 255, 255), back) ? clBlack : clWhite;
}

TColor TextColorOn(TColor text, TColor background) {
  if (text != clBlack || !IsSystemColor(background)) return text;
  return kSystemColorFlag | (background == clWindow ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
}

namespace {

// Returning 0 stops the enumeration at the first family found; being called at all means the face
// exists.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceInstalled(const std::wstring& face) {
  // Both answers, found and missing, are cached, so each face name is enumerated at most once per
  // process.
  static std::map<std::wstring, bool> known;
  auto it = known.find(face);
  if (it != known.end()) return it->second;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  // At most LF_FACESIZE - 1 characters are copied; the zeroed structure supplies the terminator.
  face.copy(query.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  WindowDc screen(nullptr);
  ::EnumFontFamiliesExW(screen.get(), &query, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  return known[face] = found;
}

}  // namespace

std::wstring InstalledFace(const std::wstring& face) {
  if (face.empty() || FaceInstalled(face)) return face;
  // The designed face is missing (the Japanese one is an optional feature of Windows): the
  // first proportional face of similar widths that is there, never the monospace fallback.
  // IPAPGothic keeps the designed widths where it is installed (Wine on a Linux desktop).
  for (const wchar_t* substitute : {L"MS UI Gothic", L"IPAPGothic", L"Yu Gothic UI", L"Meiryo UI",
                                    L"Tahoma", L"Arial", L"Segoe UI", L"DejaVu Sans"})
    if (FaceInstalled(substitute)) return substitute;
  return face;
}

UniqueFont CreateGdiFont(const TFont& font, UINT dpi) {
  // Face names in form descriptions and in the layer's defaults are UTF-8 text.
  std::wstring designed = Widen(font.Name, CP_UTF8);
  // The name is cut to fit LOGFONT's face field with its terminator, matching what FaceInstalled
  // copies.
  if (designed.size() >= LF_FACESIZE) designed.resize(LF_FACESIZE - 1);
  const std::wstring face = InstalledFace(designed);
  // A substitute keeps the designed character set only where it has it.
  const DWORD charset = face == designed ? static_cast<DWORD>(font.Charset) : DEFAULT_CHARSET;
  // MulDiv keeps the height's sign and rounds, so a height of 12 at 144 DPI becomes 18. Variable
  // pitch and the Swiss family steer GDI away from a monospace match.
  return UniqueFont(::CreateFontW(ToDevice(font.Height, dpi), 0, 0, 0,
                                  font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  VARIABLE_PITCH | FF_SWISS, face.c_str()));
}

UniqueBitmap CreatePictureBitmap(const TBitmapData& picture, TColor background) {
  if (picture.Empty()) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.Width;
  info.bmiHeader.biHeight = -picture.Height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // If the DIB section cannot be made, an empty bitmap is returned, the same as for an empty
  // picture.
  if (!bitmap) return bitmap;
  const COLORREF bg = ToColorRef(background);
  const unsigned bgR = GetRValue(bg), bgG = GetGValue(bg), bgB = GetBValue(bg);
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    const std::uint32_t p = picture.Pixels[i];
    // Each source pixel is 0xAARRGGBB. Alpha 255 keeps the colour and alpha 0 gives the
    // background; r = 255 with a = 128 on bgR = 0 gives 255 * 128 / 255 = 128.
    const unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const unsigned outR = (r * a + bgR * (255 - a)) / 255;
    const unsigned outG = (g * a + bgG * (255 - a)) / 255;
    const unsigned outB = (b * a + bgB * (255 - a)) / 255;
    out[i] = (outR << 16) | (outG << 8) | outB;  // a DIB pixel is 0x00RRGGBB
  }
  return bitmap;
}

}  // namespace platform::win32
