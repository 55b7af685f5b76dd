// The chart's calls on a recording canvas: the band thresholds, both passes, the geometry of
// the design size, and the bare frame drawn while a scan runs.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/view/RecordingCanvas.h"
#include "tests/view/ViewFixtures.h"
#include "view/ChartDrawing.h"
#include "view/ChartLabel.h"

namespace testing_view {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> Paint(int width, int height, const DirEnt* root, const DirEnt* current) {
  RecordingCanvas box(width, height);
  view::PaintChart({box.canvas, width, height}, root, current, ". .");
  return box.Lines();
}

std::string Box(int x1, int y1, int x2, int y2) {
  return "Rectangle " + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) +
         "," + std::to_string(y2) + " pen=FFFF00 brush=000000";
}

std::string Label(int x, int y, const std::string& text) {
  return "TextOut " + std::to_string(x) + "," + std::to_string(y) + " '" + text +
         "' font=FFFF00 brush=000000";
}

// Background, up bar and up mark of a 538 x `height` chart.
std::vector<std::string> Frame(int height) {
  return {"FillRect 0,0,538," + std::to_string(height) + " brush=000000", Box(0, 0, 20, height),
          "TextOut 5," + std::to_string(height / 2 - 5) + " '. .' font=0000FF brush=000000"};
}

struct BandCase {
  const char* name;
  std::function<void(Hand&)> build;  // entries of the shown folder
  std::vector<std::string> bands;    // the calls after the frame, both passes
};

// The shown folder's size is 512 bytes and the chart 512 px high, so a band's height in
// pixels is its entry's size in bytes; in the two cases of half pixels the folder holds 1024
// bytes, each entry twice its pixels.
TEST(ChartDrawing, BandThresholdsAndPasses) {
  const std::vector<BandCase> cases = {
      {"4.0 takes no room",
       [](Hand& d) {
         File(d, "p", 4);
         File(d, "n", 100);
         File(d, "r", 408);
       },
       {Box(20, 0, 189, 100), Label(23, 45, "n : 0K"), Box(20, 100, 189, 508),
        Label(23, 299, "r : 0K"), Label(23, 45, "n : 0K"), Label(23, 299, "r : 0K")}},
      {"4.5 is drawn 4 px tall without a label",
       [](Hand& d) {
         File(d, "p", 9);
         File(d, "n", 200);
         File(d, "r", 815);
       },
       {Box(20, 0, 189, 4), Box(20, 4, 189, 104), Label(23, 49, "n : 0K"), Box(20, 104, 189, 511),
        Label(23, 302, "r : 1K"), Label(23, 49, "n : 0K"), Label(23, 302, "r : 1K")}},
      {"12.0 is drawn, not labelled, its folder not expanded",
       [](Hand& d) {
         File(*Folder(d, "p"), "x", 12);
         File(d, "n", 100);
         File(d, "r", 400);
       },
       {Box(20, 0, 189, 12), Box(20, 12, 189, 112), Label(23, 57, "n : 0K"), Box(20, 112, 189, 512),
        Label(23, 307, "r : 0K"), Label(23, 57, "n : 0K"), Label(23, 307, "r : 0K")}},
      {"12.5 is labelled at its top + 1 and its folder expanded into 12 px",
       [](Hand& d) {
         File(*Folder(d, "p"), "x", 25);
         File(d, "n", 200);
         File(d, "r", 799);
       },
       {Box(20, 0, 189, 12), Label(23, 1, "p : 0K"), Box(189, 0, 358, 12), Box(20, 12, 189, 112),
        Label(23, 57, "n : 0K"), Box(20, 112, 189, 511), Label(23, 306, "r : 1K"),
        Label(23, 1, "p : 0K"), Label(23, 57, "n : 0K"), Label(23, 306, "r : 1K")}},
      {"a folder's only entry fills its span; labels come depth first in both passes",
       [](Hand& d) {
         File(*Folder(d, "p"), "x", 256);
         File(d, "r", 256);
       },
       {Box(20, 0, 189, 256), Label(23, 123, "p : 0K"), Box(189, 0, 358, 256),
        Label(192, 123, "x : 0K"), Box(20, 256, 189, 512), Label(23, 379, "r : 0K"),
        Label(23, 123, "p : 0K"), Label(192, 123, "x : 0K"), Label(23, 379, "r : 0K")}},
      {"a folder whose entries are all 4 px or less leaves its next column black",
       [](Hand& d) {
         Hand* p = Folder(d, "p");
         for (int i = 0; i < 128; ++i) File(*p, std::to_string(i) + ".f", 2);
         File(d, "r", 256);
       },
       {Box(20, 0, 189, 256), Label(23, 123, "p : 0K"), Box(20, 256, 189, 512),
        Label(23, 379, "r : 0K"), Label(23, 123, "p : 0K"), Label(23, 379, "r : 0K")}},
      {"an empty folder shows the frame only", [](Hand&) {}, {}},
      {"a folder of size 0 holding entries shows the frame only",
       [](Hand& d) {
         File(d, "e1", 0);
         Folder(d, "e2");
       },
       {}},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto hand = MakeRoot(kSep + "d" + kSep);
    c.build(*hand);
    const auto root = Build(*hand);
    std::vector<std::string> expected = Frame(512);
    expected.insert(expected.end(), c.bands.begin(), c.bands.end());
    EXPECT_THAT(Paint(538, 512, root.get(), root.get()), ElementsAreArray(expected));
  }
}

// At the design size the columns start at 20, 189, 358 and 527 and the up mark sits at
// (5, 240); a chain of folders shows four columns and no fifth.
TEST(ChartDrawing, FourColumnsAtTheDesignSize) {
  auto hand = MakeRoot(kSep + "d" + kSep);
  File(*Folder(*Folder(*Folder(*Folder(*hand, "a"), "b"), "c"), "d"), "e", 3ull << 29);
  const auto root = Build(*hand);
  std::vector<std::string> expected = Frame(490);
  const std::vector<std::string> picture = {
      Box(20, 0, 189, 490),        Label(23, 240, "a : 1.5G"),  Box(189, 0, 358, 490),
      Label(192, 240, "b : 1.5G"), Box(358, 0, 527, 490),       Label(361, 240, "c : 1.5G"),
      Box(527, 0, 696, 490),       Label(530, 240, "d : 1.5G"), Label(23, 240, "a : 1.5G"),
      Label(192, 240, "b : 1.5G"), Label(361, 240, "c : 1.5G"), Label(530, 240, "d : 1.5G")};
  expected.insert(expected.end(), picture.begin(), picture.end());
  EXPECT_THAT(Paint(538, 490, root.get(), root.get()), ElementsAreArray(expected));
}

// During a scan there is no tree yet and nothing is shown: the frame only.
TEST(ChartDrawing, WithNoFolderShownOnlyTheFrameIsDrawn) {
  EXPECT_THAT(Paint(538, 490, nullptr, nullptr), ElementsAreArray(Frame(490)));
}

// Labels too wide for their column keep their size whole and lose the end of their name, and
// every label is clipped to the inside of its band's rectangle. Each byte measures 1 px here,
// so the room from x = left + 3 to the column's last inner pixel is 165 px.
TEST(ChartDrawing, LongLabelsKeepTheirSizeInsideTheirBand) {
  auto hand = MakeRoot(kSep + "d" + kSep);
  File(*Folder(*hand, std::string(200, 'f')), std::string(255, 'n'), 200917402);
  File(*hand, "short", 200917402);
  const auto root = Build(*hand);
  RecordingCanvas box(538, 490);
  box.charWidth = 1;
  view::PaintChart({box.canvas, 538, 490}, root.get(), root.get(), ". .");
  const std::string size = " : " + view::SizeText(200917402);
  int labels = 0;
  for (const CanvasCall& call : box.calls) {
    if (call.kind != CanvasCall::TextOut || !call.clip) continue;
    ++labels;
    const int left = call.rect.Left - 3;
    EXPECT_EQ(call.clip->Left, left + 1);
    EXPECT_EQ(call.clip->Right, left + 168);
    EXPECT_LE(static_cast<int>(call.text.size()), 165) << call.text;
    ASSERT_GE(call.text.size(), size.size());
    EXPECT_EQ(call.text.substr(call.text.size() - size.size()), size) << call.text;
  }
  EXPECT_EQ(labels, 6);  // three labels, both passes
  EXPECT_EQ(box.calls[4].text, std::string(165 - 3 - size.size(), 'f') + "\xE2\x80\xA6" + size);
}

}  // namespace
}  // namespace testing_view
