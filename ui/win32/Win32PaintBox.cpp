// The paint box: a child window that shows a backing bitmap of its own size, drawn with GDI.
// Drawing lands in the bitmap and the changed part of the window is invalidated; WM_PAINT
// copies the bitmap to the screen. The layer draws in its own pixels; the bitmap has the
// window's device pixels, and every call is scaled onto it, so lines and text are drawn at the
// screen's resolution (at 96 DPI the two are the same). The pixel rules, in the layer's pixels:
// FillRect covers x in [Left, Right), Rectangle draws a 1-px pen outline inside x1..x2-1,
// y1..y2-1 with the brush within, TextOut puts the text on an opaque box of the brush colour,
// CopyRect is a blit between bitmaps. Mouse positions are reported in the layer's pixels.
#include <algorithm>

#include "ui/win32/Win32Peers.h"

namespace platform::win32 {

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
  const std::wstring wide = Widen(text);
  HDC dc = dc_.get();
  SelectScope selectFont(dc, FontFor(font));
  ::SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, ToColorRef(brush));
  ::SetTextColor(dc, ToColorRef(font.Color));
  ::SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  const int dx = ToDevice(x, surfaceDpi_), dy = ToDevice(y, surfaceDpi_);
  ::TextOutW(dc, dx, dy, wide.c_str(), static_cast<int>(wide.size()));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  RECT rc{dx, dy, dx + size.cx, dy + size.cy};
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
      listener_.PeerMouseDown(button, shift, ToLayer(static_cast<short>(LOWORD(lp)), surfaceDpi_),
                              ToLayer(static_cast<short>(HIWORD(lp)), surfaceDpi_));
      return 0;
    }
  }
  return Default(msg, wp, lp);
}

}  // namespace platform::win32
