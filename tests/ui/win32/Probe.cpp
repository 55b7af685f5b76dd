// The pixel probe on the Win32 backend: what a paint box's window shows on screen (Xvfb under
// Wine), its backing bitmap, and the message loop.
#include "Probe.h"

#include <cstdint>

#include "TestForm.h"
#include "Win32Windows.h"
#include "ui/Backend.h"

namespace platform::testing {

HWND FormWindow(TCustomForm& form) {
  return dynamic_cast<win32::Win32FormPeer&>(form.Peer()).Hwnd();
}

HWND ControlWindow(TControl& control) {
  return win32::HwndOf(control.Peer());
}

ShownPixels Shown(TPaintBox& box) {
  HWND wnd = ControlWindow(box);
  ::UpdateWindow(wnd);
  RECT r;
  ::GetClientRect(wnd, &r);
  const int width = r.right;
  const int height = r.bottom;
  win32::WindowDc screen(wnd);
  win32::UniqueMemoryDc copy(::CreateCompatibleDC(screen.get()));
  win32::UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
  {
    win32::SelectScope select(copy.get(), bitmap.get());
    ::BitBlt(copy.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width) * height);
  ::GetDIBits(copy.get(), bitmap.get(), 0, static_cast<UINT>(height), rgb.data(), &info,
              DIB_RGB_COLORS);
  std::vector<TColor> pixels(rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) {  // 0x00RRGGBB to 0x00BBGGRR
    const std::uint32_t p = rgb[i];
    pixels[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  return ShownPixels(width, height, std::move(pixels));
}

// The box's own bitmap: what it would show where another window covers it.
TColor Backing(TPaintBox& box, int x, int y) {
  return dynamic_cast<win32::Win32PaintBoxPeer&>(box.Peer()).Pixel(x, y);
}

void PresentForProbe(TCustomForm& form) {
  form.Show();
  PumpUntil([] { return false; }, 200);
}

void PumpEvents(int ms) {
  CurrentBackend().ProcessEvents();
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT);
}

}  // namespace platform::testing
