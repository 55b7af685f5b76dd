// The pixel probe on the Qt backend: a paint box's pixels as its widget renders them (on Qt's
// offscreen platform), and the event loop run through QCoreApplication.
#include "Probe.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include "ui/qt/QtSupport.h"

namespace platform::testing {
namespace {

QImage Grab(TPaintBox& box) {
  return qt::WidgetOf(box.Peer())->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TColor ColorOf(QRgb rgb) {
  return static_cast<TColor>(qBlue(rgb)) << 16 | static_cast<TColor>(qGreen(rgb)) << 8 |
         static_cast<TColor>(qRed(rgb));
}

}  // namespace

ShownPixels Shown(TPaintBox& box) {
  const QImage image = Grab(box);
  std::vector<TColor> pixels;
  pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) pixels.push_back(ColorOf(image.pixel(x, y)));
  return ShownPixels(image.width(), image.height(), std::move(pixels));
}

// A widget renders its own picture whatever lies over it.
TColor Backing(TPaintBox& box, int x, int y) {
  return ColorOf(Grab(box).pixel(x, y));
}

void PresentForProbe(TCustomForm&) {}

void PumpEvents(int ms) {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, ms);
}

}  // namespace platform::testing
