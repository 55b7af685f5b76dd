// The paint box: a child window that shows a backing bitmap of its own size, drawn with GDI.
// Drawing lands in the bitmap and the changed part of the window is invalidated; WM_PAINT
// copies the bitmap to the screen. The layer draws in its own pixels; the bitmap has the
// window's device pixels, and every call is scaled onto it, so lines and text are drawn at the
// screen's resolution (at 96 DPI the two are the same). The pixel rules, in the layer's pixels:
// FillRect covers x in [Left, Right), Rectangle draws a 1-px pen outline inside x1..x2-1,
// y1..y2-1 with the brush within, TextOut puts the text on an opaque box of the brush colour,
// CopyRect is a blit between bitmaps. Mouse positions are reported in the layer's pixels.
// A tooltip control over the box shows the text the listener gives for the pointer's place.
#include <algorithm>

#include "ui/win32/Win32Accessible.h"
#include "ui/win32/Win32Peers.h"

#include <commctrl.h>

namespace platform::win32 {

namespace {

constexpr UINT_PTR kPointerTool = 1;
constexpr UINT_PTR kKeyTool = 2;

TOOLINFOW Tool(HWND owner, UINT_PTR id) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = owner;
  tool.uId = id;
  return tool;
}

}  // namespace

Win32PaintBoxPeer::Win32PaintBoxPeer(HWND parent, MouseListener& listener) : listener_(listener) {
  color_ = clBlack;
  CreateOwn(kChildClass, WS_CHILD | WS_CLIPSIBLINGS, 0, parent);
  WindowDc screen(nullptr);
  dc_.reset(::CreateCompatibleDC(screen.get()));
  ResizeSurface(0, 0);
}

Win32PaintBoxPeer::~Win32PaintBoxPeer() {
  if (initialBitmap_) ::SelectObject(dc_.get(), initialBitmap_);  // frees bitmap_ for deletion
}

void Win32PaintBoxPeer::SetBounds(int left, int top, int width, int height) {
  const RECT r = Place(left, top, width, height);
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  ResizeSurface(r.right - r.left, r.bottom - r.top);
  ::MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (tip_) {
    TOOLINFOW tool = Tool(hwnd_, kPointerTool);
    ::GetClientRect(hwnd_, &tool.rect);
    ::SendMessageW(tip_.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

bool Win32PaintBoxPeer::EnsureTip() {
  if (tip_) return true;
  tip_.reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr));
  if (!tip_) return false;
  TOOLINFOW pointer = Tool(hwnd_, kPointerTool);
  pointer.uFlags = TTF_SUBCLASS;
  pointer.lpszText = LPSTR_TEXTCALLBACKW;
  ::GetClientRect(hwnd_, &pointer.rect);
  ::SendMessageW(tip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&pointer));
  TOOLINFOW keys = Tool(hwnd_, kKeyTool);
  keys.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  keys.lpszText = LPSTR_TEXTCALLBACKW;
  ::SendMessageW(tip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&keys));
  // A maximum width lets the tip break its lines at the text's newlines.
  ::SendMessageW(tip_.get(), TTM_SETMAXTIPWIDTH, 0, 2000);
  return true;
}

void Win32PaintBoxPeer::ShowTip(int x, int y, const std::string& text) {
  if (!EnsureTip()) return;
  TOOLINFOW keys = Tool(hwnd_, kKeyTool);
  ::SendMessageW(tip_.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&keys));
  keyTipText_ = Widen(text);
  if (keyTipText_.empty()) return;
  POINT at{ToDevice(x, surfaceDpi_), ToDevice(y, surfaceDpi_)};
  ::ClientToScreen(hwnd_, &at);
  ::SendMessageW(tip_.get(), TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y + 16));
  ::SendMessageW(tip_.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&keys));
}

void Win32PaintBoxPeer::TrackTip(int x, int y) {
  if (!EnsureTip()) return;
  if (!keyTipText_.empty()) {  // the pointer takes over from the keys
    keyTipText_.clear();
    TOOLINFOW keys = Tool(hwnd_, kKeyTool);
    ::SendMessageW(tip_.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&keys));
  }
  const std::wstring text = Widen(listener_.PeerTipText(x, y));
  if (text == tipText_) return;
  tipText_ = text;
  // The shown tip is taken down and asks for the new text when it shows again.
  ::SendMessageW(tip_.get(), TTM_POP, 0, 0);
  ::SendMessageW(tip_.get(), TTM_ACTIVATE, !tipText_.empty(), 0);
}

RECT Win32PaintBoxPeer::ToSurface(const TRect& r) const {
  return RECT{ToDevice(r.Left, surfaceDpi_), ToDevice(r.Top, surfaceDpi_),
              ToDevice(r.Right, surfaceDpi_), ToDevice(r.Bottom, surfaceDpi_)};
}

void Win32PaintBoxPeer::ResizeSurface(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const UINT dpi = Dpi();
  if (bitmap_ && width == surfaceWidth_ && height == surfaceHeight_ && dpi == surfaceDpi_) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = std::max(width, 1);
  info.bmiHeader.biHeight = -std::max(height, 1);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap fresh(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!fresh) throw Exception("CreateDIBSection failed for a paint box");
  UniqueMemoryDc scratch(::CreateCompatibleDC(dc_.get()));
  {
    SelectScope select(scratch.get(), fresh.get());
    UniqueBrush background(::CreateSolidBrush(ToColorRef(color_)));
    RECT all{0, 0, std::max(width, 1), std::max(height, 1)};
    ::FillRect(scratch.get(), &all, background.get());
    // The pixels that still fit are kept; at a new DPI the owner draws everything anew.
    if (bitmap_ && dpi == surfaceDpi_)
      ::BitBlt(scratch.get(), 0, 0, std::min(width, surfaceWidth_),
               std::min(height, surfaceHeight_), dc_.get(), 0, 0, SRCCOPY);
  }
  HGDIOBJ old = ::SelectObject(dc_.get(), fresh.get());
  if (!initialBitmap_) initialBitmap_ = old;
  bitmap_ = std::move(fresh);
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  surfaceDpi_ = dpi;
}

void Win32PaintBoxPeer::Changed(const RECT& r) {
  ::InvalidateRect(hwnd_, &r, FALSE);
}

TColor Win32PaintBoxPeer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= surfaceWidth_ || y >= surfaceHeight_) return clBlack;
  return static_cast<TColor>(::GetPixel(dc_.get(), x, y));
}

void Win32PaintBoxPeer::FillRect(const TRect& r, TColor brush) {
  const RECT rc = ToSurface(r);
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  UniqueBrush b(::CreateSolidBrush(ToColorRef(brush)));
  ::FillRect(dc_.get(), &rc, b.get());
  Changed(rc);
}

void Win32PaintBoxPeer::Rectangle(int x1, int y1, int x2, int y2, TColor pen, TColor brush) {
  // The outline is one layer pixel wide: as many device pixels as that scales to.
  const RECT rc =
      ToSurface({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  if (rc.right <= rc.left || rc.bottom <= rc.top) return;
  const int line = std::max(ToDevice(1, surfaceDpi_), 1);
  UniqueBrush p(::CreateSolidBrush(ToColorRef(pen)));
  ::FillRect(dc_.get(), &rc, p.get());
  const RECT inside{rc.left + line, rc.top + line, rc.right - line, rc.bottom - line};
  if (inside.right > inside.left && inside.bottom > inside.top) {
    UniqueBrush b(::CreateSolidBrush(ToColorRef(brush)));
    ::FillRect(dc_.get(), &inside, b.get());
  }
  Changed(rc);
}

HFONT Win32PaintBoxPeer::FontFor(const TFont& font) {
  if (!cachedGdiFont_ || !(font == cachedFont_) || cachedDpi_ != surfaceDpi_) {
    cachedFont_ = font;
    cachedDpi_ = surfaceDpi_;
    cachedGdiFont_ = CreateGdiFont(font, surfaceDpi_);
  }
  return cachedGdiFont_.get();
}

void Win32PaintBoxPeer::TextOut(int x, int y, const std::string& text, const TFont& font,
                                TColor brush) {
  DrawText(nullptr, x, y, text, font, brush);
}

void Win32PaintBoxPeer::TextRect(const TRect& clip, int x, int y, const std::string& text,
                                 const TFont& font, TColor brush) {
  const RECT rc{clip.Left, clip.Top, clip.Right, clip.Bottom};
  DrawText(&rc, x, y, text, font, brush);
}

int Win32PaintBoxPeer::TextWidth(const std::string& text, const TFont& font) {
  const std::wstring wide = Widen(text);
  SelectScope selectFont(dc_.get(), FontFor(font));
  SIZE size{};
  ::GetTextExtentPoint32W(dc_.get(), wide.c_str(), static_cast<int>(wide.size()), &size);
  // Measured in the device's pixels with the font at the window's DPI: in the layer's, rounded
  // up so that a label fitted by this width is never cut.
  return ToLayerCeil(size.cx, surfaceDpi_);
}

void Win32PaintBoxPeer::DrawText(const RECT* clip, int x, int y, const std::string& text,
                                 const TFont& font, TColor brush) {
  const std::wstring wide = Widen(text);
  HDC dc = dc_.get();
  SelectScope selectFont(dc, FontFor(font));
  ::SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, ToColorRef(brush));
  ::SetTextColor(dc, ToColorRef(font.Color));
  ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  const int dx = ToDevice(x, surfaceDpi_), dy = ToDevice(y, surfaceDpi_);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  RECT rc{dx, dy, dx + size.cx, dy + size.cy};
  if (clip != nullptr) {
    const RECT deviceClip = ToSurface(TRect{clip->left, clip->top, clip->right, clip->bottom});
    if (!::IntersectRect(&rc, &rc, &deviceClip)) return;
  }
  // ETO_CLIPPED keeps glyphs and the opaque box inside rc.
  ::ExtTextOutW(dc, dx, dy, ETO_OPAQUE | ETO_CLIPPED, &rc, wide.c_str(),
                static_cast<UINT>(wide.size()), nullptr);
  Changed(rc);
}

void Win32PaintBoxPeer::CopyRect(const TRect& dest, CanvasSurface& from, const TRect& source) {
  auto* other = dynamic_cast<Win32PaintBoxPeer*>(&from);
  if (!other) throw Exception("CopyRect from a surface that is not a paint box");
  const RECT to = ToSurface(dest), from_ = other->ToSurface(source);
  ::SetStretchBltMode(dc_.get(), COLORONCOLOR);
  ::StretchBlt(dc_.get(), to.left, to.top, to.right - to.left, to.bottom - to.top, other->Dc(),
               from_.left, from_.top, from_.right - from_.left, from_.bottom - from_.top, SRCCOPY);
  Changed(to);
}

LRESULT Win32PaintBoxPeer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(hwnd_, listener_, wp, lp)) return answer;
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wp) {
        case VK_UP:
          listener_.PeerArrowKey(akUp);
          return 0;
        case VK_DOWN:
          listener_.PeerArrowKey(akDown);
          return 0;
        case VK_LEFT:
          listener_.PeerArrowKey(akLeft);
          return 0;
        case VK_RIGHT:
          listener_.PeerArrowKey(akRight);
          return 0;
      }
      break;
    case WM_KILLFOCUS:
      if (tip_) ShowTip(0, 0, std::string());
      break;
    case WM_MOUSEMOVE:
      TrackTip(ToLayer(static_cast<short>(LOWORD(lp)), surfaceDpi_),
               ToLayer(static_cast<short>(HIWORD(lp)), surfaceDpi_));
      break;
    case WM_NOTIFY: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
      if (!tip_ || info->hdr.hwndFrom != tip_.get() || info->hdr.code != TTN_GETDISPINFOW) break;
      const std::wstring& text = info->hdr.idFrom == kKeyTool ? keyTipText_ : tipText_;
      info->lpszText = const_cast<wchar_t*>(text.c_str());
      return 0;
    }
    case WM_PAINT: {
      PaintDc paint(hwnd_);
      const RECT& r = paint.Dirty();
      ::BitBlt(paint.get(), r.left, r.top, r.right - r.left, r.bottom - r.top, dc_.get(), r.left,
               r.top, SRCCOPY);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      const TMouseButton button = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK   ? mbLeft
                                  : msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ? mbRight
                                                                                     : mbMiddle;
      TShiftState shift = 0;
      if (wp & MK_SHIFT) shift |= ssShift;
      if (wp & MK_CONTROL) shift |= ssCtrl;
      if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
      if (wp & MK_LBUTTON) shift |= ssLeft;
      if (wp & MK_RBUTTON) shift |= ssRight;
      if (wp & MK_MBUTTON) shift |= ssMiddle;
      if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)
        shift |= ssDouble;
      ::SetFocus(hwnd_);  // the arrow keys then reach the box
      listener_.PeerMouseDown(button, shift, ToLayer(static_cast<short>(LOWORD(lp)), surfaceDpi_),
                              ToLayer(static_cast<short>(HIWORD(lp)), surfaceDpi_));
      return 0;
    }
  }
  return Default(msg, wp, lp);
}

}  // namespace platform::win32
