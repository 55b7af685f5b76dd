// The controls other than forms and paint boxes. Buttons, list boxes, combo boxes and the
// progress bar are the system's controls (their notifications come back through Notify);
// labels, panels, images, the toolbar and its speed buttons are our own windows drawn with
// GDI. Sizes from the layer are scaled to the window's DPI (Win32Peers.h), glyphs and pictures
// with them.
#include <algorithm>

#include "ui/win32/Win32Peers.h"

#include <commctrl.h>

namespace platform::win32 {
namespace {

void FillWith(HDC dc, const RECT& r, TColor color) {
  UniqueBrush brush(::CreateSolidBrush(ToColorRef(color)));
  ::FillRect(dc, &r, brush.get());
}

// Draws `picture` with its top-left corner at device pixel (x, y), scaled to `dpi`.
void DrawPicture(HDC dc, int x, int y, const TBitmapData& picture, TColor background, bool greyed,
                 UINT dpi) {
  if (picture.Empty()) return;
  // The picture is copied so that greying never changes the caller's picture.
  TBitmapData shown = picture;
  if (greyed)
    for (std::uint32_t& p : shown.Pixels) {  // a disabled glyph: grey, half transparent
      // Alpha is the top byte and red, green and blue follow. Shifting right 25 and back left 24
      // halves alpha, so 0xFF becomes 0x7F. The grey is a weighted sum: r 200, g 100, b 50 gives
      // (6000 + 5900 + 550) / 100 = 124.
      const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      const unsigned grey = (r * 30 + g * 59 + b * 11) / 100;
      p = ((p >> 25) << 24) | (grey << 16) | (grey << 8) | grey;
    }
  UniqueBitmap bitmap = CreatePictureBitmap(shown, background);
  UniqueMemoryDc source(::CreateCompatibleDC(dc));
  SelectScope select(source.get(), bitmap.get());
  const int width = ToDevice(picture.Width, dpi), height = ToDevice(picture.Height, dpi);
  // When scaling leaves the size unchanged, a plain copy suffices and no resampling happens.
  if (width == picture.Width && height == picture.Height) {
    ::BitBlt(dc, x, y, width, height, source.get(), 0, 0, SRCCOPY);
    return;
  }
  ::SetStretchBltMode(dc, HALFTONE);
  ::SetBrushOrgEx(dc, 0, 0, nullptr);
  ::StretchBlt(dc, x, y, width, height, source.get(), 0, 0, picture.Width, picture.Height, SRCCOPY);
}

// Layer pixels of indent per level. Indent 2 places a line's content at 2 + 2 × 10 = 22 layer
// pixels from its left edge, before DPI scaling.
constexpr int kIndentPixels = 10;

}  // namespace

// --- label

Win32LabelPeer::Win32LabelPeer(HWND parent, Win32Window& parentPeer) : parent_(parentPeer) {
  // An own-class child drawn in WM_PAINT below; it has no WS_TABSTOP.
  CreateOwn(kChildClass, WS_CHILD | WS_CLIPSIBLINGS, 0, parent);
}

void Win32LabelPeer::SetCaption(const std::string& caption) {
  caption_ = Widen(caption);
  // Also the window's own text, which other programs read (GetWindowText, accessibility tools).
  ::SetWindowTextW(hwnd_, caption_.c_str());
  // Fit runs after each change that can alter the text's extent, so an auto-sized label follows
  // its caption.
  Fit();
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32LabelPeer::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Fit();
}

void Win32LabelPeer::SetTransparent(bool transparent) {
  transparent_ = transparent;
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32LabelPeer::SetFont(const TFont& font) {
  Win32Widget::SetFont(font);
  Fit();
}

void Win32LabelPeer::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  // The position is stored before placing. Fit may then override the given width and height, but
  // SWP_NOMOVE keeps the position.
  const RECT r = Place(left, top, width, height);
  ::MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  Fit();
}

void Win32LabelPeer::Fit() {
  // Without auto-size, or before a font is set, the label keeps the size it was given.
  if (!autoSize_ || !gdiFont_) return;
  WindowDc dc(hwnd_);
  SelectScope select(dc.get(), gdiFont_.get());
  SIZE size{};
  // An empty caption still gets one line's height from the font, with width 0, so an auto-sized
  // label does not collapse to nothing.
  if (caption_.empty()) {
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc.get(), &tm);
    size.cy = tm.tmHeight;
  } else {
    ::GetTextExtentPoint32W(dc.get(), caption_.c_str(), static_cast<int>(caption_.size()), &size);
  }
  ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Win32LabelPeer::CurrentWidth() const {
  RECT r;
  ::GetWindowRect(hwnd_, &r);
  // The window's device size is converted back to layer pixels, rounding up so the layer never
  // under-reports.
  return ToLayerCeil(r.right - r.left, Dpi());
}

int Win32LabelPeer::CurrentHeight() const {
  RECT r;
  ::GetWindowRect(hwnd_, &r);
  return ToLayerCeil(r.bottom - r.top, Dpi());
}

LRESULT Win32LabelPeer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area itself, so skipping the erase avoids a flash of the
      // class background.
      return 1;
    case WM_PAINT: {
      PaintDc paint(hwnd_);
      RECT r;
      ::GetClientRect(hwnd_, &r);
      // A transparent label is not see-through: it paints its parent's background colour.
      const TColor background = transparent_ ? parent_.Background() : color_;
      FillWith(paint.get(), r, background);
      SelectScope select(paint.get(), gdiFont_.get());
      ::SetBkMode(paint.get(), TRANSPARENT);
      ::SetTextColor(paint.get(),
                     ToColorRef(::IsWindowEnabled(hwnd_) ? TextColorOn(font_.Color, background)
                                                         : TColor(0xFF000011)));
      ::DrawTextW(paint.get(), caption_.c_str(), static_cast<int>(caption_.size()), &r,
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      return 0;
    }
  }
  return Default(msg, wp, lp);
}

// --- button

Win32ButtonPeer::Win32ButtonPeer(HWND parent, ClickListener& listener) : listener_(listener) {
  CreateSystem(L"BUTTON", WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | BS_PUSHBUTTON, 0, parent);
}

void Win32ButtonPeer::SetCaption(const std::string& caption) {
  ::SetWindowTextW(hwnd_, Widen(caption).c_str());
}

void Win32ButtonPeer::SetDefault(bool isDefault) {
  ::SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool Win32ButtonPeer::Notify(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
  // Clicks arrive as WM_COMMAND with BN_CLICKED, forwarded to the button's Notify. Anything else
  // returns false so default handling goes on.
  if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return false;
  listener_.PeerClick();
  result = 0;
  return true;
}

// --- panel

Win32PanelPeer::Win32PanelPeer(HWND parent) {
  // WS_CLIPCHILDREN keeps the panel's erase from painting over the controls it holds.
  CreateOwn(kChildClass, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, parent);
}

void Win32PanelPeer::SetBevelLowered(bool lowered) {
  lowered_ = lowered;
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT Win32PanelPeer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(hwnd_, &r);
      HDC dc = reinterpret_cast<HDC>(wp);
      ::FillRect(dc, &r, brush_.get());
      // The sunken outline is drawn on top of the fill along the client rectangle's border.
      if (lowered_) ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      return 1;
    }
  }
  return Default(msg, wp, lp);
}

// --- image

Win32ImagePeer::Win32ImagePeer(HWND parent, Win32Window& parentPeer) : parent_(parentPeer) {
  CreateOwn(kChildClass, WS_CHILD | WS_CLIPSIBLINGS, 0, parent);
}

void Win32ImagePeer::SetPicture(const TBitmapData& picture) {
  picture_ = picture;
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT Win32ImagePeer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PaintDc paint(hwnd_);
      RECT r;
      ::GetClientRect(hwnd_, &r);
      // The parent's background goes under the picture, so areas the picture does not cover match
      // the parent.
      FillWith(paint.get(), r, parent_.Background());
      DrawPicture(paint.get(), 0, 0, picture_, parent_.Background(), false, Dpi());
      return 0;
    }
  }
  return Default(msg, wp, lp);
}

// --- progress bar

Win32ProgressBarPeer::Win32ProgressBarPeer(HWND parent) {
  CreateSystem(PROGRESS_CLASSW, WS_CHILD | WS_CLIPSIBLINGS, 0, parent);
}

void Win32ProgressBarPeer::SetRange(int min, int max) {
  ::SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
}

void Win32ProgressBarPeer::SetSmooth(bool smooth) {
  LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
  // The style bit is changed in place and the bar repainted, so the new look shows without
  // recreating the control.
  style = smooth ? (style | PBS_SMOOTH) : (style & ~static_cast<LONG_PTR>(PBS_SMOOTH));
  ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32ProgressBarPeer::SetPosition(int position) {
  ::SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// --- toolbar

Win32ToolBarPeer::Win32ToolBarPeer(HWND parent) {
  CreateOwn(kChildClass, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, parent);
}

void Win32ToolBarPeer::SetEdgeBorders(bool left, bool top, bool right, bool bottom) {
  // BF_LEFT, BF_TOP, BF_RIGHT and BF_BOTTOM combine into one flag set; 0 draws no edges at all.
  edges_ =
      (left ? BF_LEFT : 0) | (top ? BF_TOP : 0) | (right ? BF_RIGHT : 0) | (bottom ? BF_BOTTOM : 0);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT Win32ToolBarPeer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      ::GetClientRect(hwnd_, &r);
      HDC dc = reinterpret_cast<HDC>(wp);
      ::FillRect(dc, &r, brush_.get());
      DrawEdges(dc, r);
      return 1;
    }
    case WM_SIZE:
      // The right and bottom edge lines move with the size: the old ones must go.
      ::InvalidateRect(hwnd_, nullptr, TRUE);
      // `break` rather than return, so default processing of WM_SIZE still runs after the
      // invalidation.
      break;
  }
  return Default(msg, wp, lp);
}

void Win32ToolBarPeer::DrawEdges(HDC dc, RECT bar) const {
  // Also called by speed buttons, with the bar's rectangle in their own coordinates.
  if (edges_) ::DrawEdge(dc, &bar, EDGE_ETCHED, edges_);
}

// --- speed button

Win32SpeedButtonPeer::Win32SpeedButtonPeer(HWND parent, Win32Window& parentPeer,
                                           ClickListener& listener)
    : parent_(parentPeer), listener_(listener) {
  CreateOwn(kChildClass, WS_CHILD | WS_CLIPSIBLINGS, 0, parent);
}

void Win32SpeedButtonPeer::SetGlyph(const TBitmapData& glyph) {
  glyph_ = glyph;
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32SpeedButtonPeer::Paint(HDC dc) {
  RECT r;
  ::GetClientRect(hwnd_, &r);
  const TColor background = parent_.Background();
  FillWith(dc, r, background);
  // On a toolbar the button lies over its edge lines: draw the part of them that it covers.
  if (auto* bar = dynamic_cast<const Win32ToolBarPeer*>(&parent_)) {
    RECT barRect;
    ::GetClientRect(bar->Hwnd(), &barRect);
    ::MapWindowPoints(bar->Hwnd(), hwnd_, reinterpret_cast<POINT*>(&barRect), 2);
    bar->DrawEdges(dc, barRect);
  }
  const UINT dpi = Dpi();
  // A pressed glyph moves down and right by one layer pixel scaled to device pixels, which looks
  // pushed in.
  const int shift = pressed_ ? ToDevice(1, dpi) : 0;
  // The glyph is centred from its scaled size: a client width of 24 and a glyph 16 wide give x =
  // (24 - 16) / 2 = 4.
  DrawPicture(dc, (r.right - ToDevice(glyph_.Width, dpi)) / 2 + shift,
              (r.bottom - ToDevice(glyph_.Height, dpi)) / 2 + shift, glyph_, background,
              !::IsWindowEnabled(hwnd_), dpi);
  if (pressed_) ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

LRESULT Win32SpeedButtonPeer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PaintDc paint(hwnd_);
      Paint(paint.get());
      return 0;
    }
    case WM_ENABLE:
      // A button being disabled mid-press is released without firing a click.
      pressed_ = false;
      ::InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    // A double-click is treated as one more press, so a quick second click still counts.
    case WM_LBUTTONDBLCLK:
      pressed_ = true;
      ::SetCapture(hwnd_);
      ::InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      if (!pressed_) return 0;
      // pressed_ is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it triggers finds
      // nothing to undo.
      pressed_ = false;
      ::ReleaseCapture();
      ::InvalidateRect(hwnd_, nullptr, TRUE);
      RECT r;
      ::GetClientRect(hwnd_, &r);
      // Coordinates are cast to short so positions left of or above the button, possible under
      // capture, come out negative and fail PtInRect. The click fires only when released inside.
      const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (::PtInRect(&r, pt)) listener_.PeerClick();
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing capture to another window cancels the press without a click.
      if (pressed_) {
        pressed_ = false;
        ::InvalidateRect(hwnd_, nullptr, TRUE);
      }
      return 0;
  }
  return Default(msg, wp, lp);
}

// --- lists

void DrawListLine(const DRAWITEMSTRUCT& item, const TListLine& line, TColor backgroundColor,
                  TColor textColor, UINT dpi) {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // A selected line uses the system highlight colours, flagged with kSystemColorFlag; other lines
  // use the widget's colour.
  const TColor back = selected ? kSystemColorFlag | COLOR_HIGHLIGHT : backgroundColor;
  const TColor fore = ReadableOn(
      selected ? kSystemColorFlag | COLOR_HIGHLIGHTTEXT : TextColorOn(textColor, backgroundColor),
      back);
  HDC dc = item.hDC;
  FillWith(dc, item.rcItem, back);
  // The indent and a 2-pixel margin are layer pixels converted to device pixels, as are the glyph
  // gap and size below.
  int x = item.rcItem.left + ToDevice(2 + line.Indent * kIndentPixels, dpi);
  const int height = item.rcItem.bottom - item.rcItem.top;
  if (line.Glyph && !line.Glyph->Empty()) {
    const int glyphHeight = ToDevice(line.Glyph->Height, dpi);
    // The glyph is centred vertically in the line, drawn over the line's own background colour.
    DrawPicture(dc, x, item.rcItem.top + (height - glyphHeight) / 2, *line.Glyph, back, false, dpi);
    x += ToDevice(line.Glyph->Width + 4, dpi);
  }
  const std::wstring text = Widen(line.Text);
  RECT r{x, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ToColorRef(fore));
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The focus rectangle is drawn last, over the text, covering the whole line.
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item.rcItem);
}

Win32ListBoxPeer::Win32ListBoxPeer(HWND parent, ListListener& listener) : listener_(listener) {
  // The list is owner-drawn with a fixed line height, and it is notified of selection changes.
  // LBS_NOINTEGRALHEIGHT keeps the given height rather than rounding it to whole lines.
  CreateSystem(L"LISTBOX",
               WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | LBS_NOTIFY |
                   LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
               WS_EX_CLIENTEDGE, parent);
  // The default colour is the system window colour rather than a fixed one.
  color_ = kSystemColorFlag | COLOR_WINDOW;
}

void Win32ListBoxPeer::SetColor(TColor color) {
  Win32Widget::SetColor(color);
}

void Win32ListBoxPeer::SetLines(const std::vector<TListLine>& lines) {
  lines_ = lines;
  ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  // Without LBS_HASSTRINGS, the LPARAM is stored as item data. Drawing reads lines_ by itemID, so
  // lines_ must stay in step with the list's items.
  for (std::size_t i = 0; i < lines_.size(); ++i)
    ::SendMessageW(hwnd_, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
  ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32ListBoxPeer::SetLineHeight(int pixels) {
  // The layer value is kept so DpiChanged can convert it again at the new DPI.
  lineHeight_ = pixels;
  ::SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, Px(pixels));
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32ListBoxPeer::DpiChanged() {
  Win32Widget::DpiChanged();
  if (lineHeight_ > 0) SetLineHeight(lineHeight_);
}

void Win32ListBoxPeer::SetHighlighted(int index) {
  ::SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool Win32ListBoxPeer::Notify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  result = 0;
  if (msg == WM_COMMAND) {
    // LB_GETCURSEL gives -1 when nothing is selected; a selection change passes that on, while a
    // double-click with no line is ignored.
    const int index = static_cast<int>(::SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
    if (HIWORD(wp) == LBN_SELCHANGE) {
      listener_.PeerHighlight(index);
      return true;
    }
    if (HIWORD(wp) == LBN_DBLCLK && index >= 0) {
      listener_.PeerDoubleClick(index);
      return true;
    }
    return false;
  }
  if (msg == WM_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    // itemID is unsigned, so the -1 sent to draw an empty list's focus becomes a huge value. It
    // fails the test and just fills the background.
    if (item.itemID < lines_.size())
      DrawListLine(item, lines_[item.itemID], color_, font_.Color, Dpi());
    else
      FillWith(item.hDC, item.rcItem, color_);
    result = TRUE;
    return true;
  }
  if (msg == WM_CTLCOLORLISTBOX) {
    // The brush paints the area below the last line in the widget's colour.
    result = reinterpret_cast<LRESULT>(brush_.get());
    return true;
  }
  return false;
}

Win32ComboBoxPeer::Win32ComboBoxPeer(HWND parent, ComboListener& listener) : listener_(listener) {
  CreateSystem(
      L"COMBOBOX",
      WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
      0, parent);
  color_ = kSystemColorFlag | COLOR_WINDOW;
}

void Win32ComboBoxPeer::SetColor(TColor color) {
  Win32Widget::SetColor(color);
}

void Win32ComboBoxPeer::SetBounds(int left, int top, int width, int height) {
  // The window's height includes the dropped-down list; the closed box keeps `height`.
  const RECT r = Place(left, top, width, height);
  ::MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top + Px(200), TRUE);
  // wParam -1 sets the height of the closed selection field and 0 the height of the list items. A
  // height of 24 gives 18; a height of 10 gives max(4, 8) = 8.
  const int itemHeight = Px(std::max(height - 6, 8));
  ::SendMessageW(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
  ::SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, itemHeight);
}

void Win32ComboBoxPeer::SetLines(const std::vector<TListLine>& lines) {
  // Items are indexes into lines_, as in the list box, and are drawn from lines_ in WM_DRAWITEM.
  lines_ = lines;
  ::SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < lines_.size(); ++i)
    ::SendMessageW(hwnd_, CB_ADDSTRING, 0, static_cast<LPARAM>(i));
}

void Win32ComboBoxPeer::SetSelected(int index) {
  ::SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool Win32ComboBoxPeer::Notify(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  result = 0;
  if (msg == WM_COMMAND && HIWORD(wp) == CBN_SELCHANGE) {
    // CB_GETCURSEL can give -1, which is passed to the listener unchanged.
    listener_.PeerChange(static_cast<int>(::SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)));
    return true;
  }
  if (msg == WM_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    // An out-of-range itemID, such as -1 as unsigned for an empty selection field, gets only the
    // background fill.
    if (item.itemID < lines_.size())
      DrawListLine(item, lines_[item.itemID], color_, font_.Color, Dpi());
    else
      FillWith(item.hDC, item.rcItem, color_);
    result = TRUE;
    return true;
  }
  return false;
}

}  // namespace platform::win32
