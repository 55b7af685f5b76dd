// The canvas pixel rules on the pixels a paint box really shows, on either backend.
#include <gtest/gtest.h>

#include "Probe.h"
#include "TestForm.h"
#include "ui/Backend.h"

namespace platform::testing {
namespace {

// Two boxes on one spot: Front shows, Back lies under it.
constexpr const char* kTwoBoxes = R"({
  "Name": "CanvasForm", "ClientWidth": 60, "ClientHeight": 40, "Color": "clBlack",
  "Left": 40, "Top": 40,
  "Components": [
    {"Kind": "TPaintBox", "Name": "Back", "Left": 0, "Top": 0, "Width": 60, "Height": 40,
     "Color": "clBlack"},
    {"Kind": "TPaintBox", "Name": "Front", "Left": 0, "Top": 0, "Width": 60, "Height": 40,
     "Color": "clBlack"}]})";

// Each test gets a new form with both boxes filled black. Pixels are read from Front as shown, and
// from Back only through Backing.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeForm(kTwoBoxes);
    front = &form->Component<TPaintBox>("Front");
    back = &form->Component<TPaintBox>("Back");
    // The form is presented before the first refresh, so later reads see pixels on either backend.
    PresentForProbe(*form);
    form->Refresh();  // both boxes black
  }

  std::unique_ptr<TestForm> form;
  TPaintBox* front = nullptr;
  TPaintBox* back = nullptr;
};

TEST_F(CanvasTest, RectangleCoversX1ToX2MinusOneWithOutlineAndFilledInside) {
  TCanvas& c = front->Canvas();
  c.Pen.Color = clAqua;
  c.Brush.Color = clRed;
  // This covers x from 2 to 9 and y from 3 to 7. The one-pixel edge takes the pen colour and the
  // rest the brush colour. The scan also covers pixels outside, which must stay black.
  c.Rectangle(2, 3, 10, 8);
  const ShownPixels img = Shown(*front);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) {
      const bool inside = x >= 2 && x <= 9 && y >= 3 && y <= 7;
      const bool edge = inside && (x == 2 || x == 9 || y == 3 || y == 7);
      const TColor want = !inside ? clBlack : edge ? clAqua : clRed;
      ASSERT_EQ(img.At(x, y), want) << "at " << x << "," << y;
    }
}

TEST_F(CanvasTest, FillRectIsHalfOpenAndEverythingIsClipped) {
  TCanvas& c = front->Canvas();
  c.Brush.Color = clGreen;
  // This covers x from 5 to 7 and y from 5 to 6. Column 8 and row 7 stay black, as the checks
  // below show.
  c.FillRect(TRect{5, 5, 8, 7});
  c.Brush.Color = clYellow;
  // Only the visible part, x from 55 to 59 and y from 35 to 39, is filled.
  c.FillRect(TRect{55, 35, 90, 90});  // runs off the right and bottom edges
  c.Pen.Color = clAqua;
  // Only the outline's row 2 and column 2 fall on the box. Pixels 0 and 1 are inside, so they take
  // the yellow brush.
  c.Rectangle(-5, -5, 3, 3);  // off the top-left corner
  const ShownPixels img = Shown(*front);
  EXPECT_EQ(img.At(5, 5), clGreen);
  EXPECT_EQ(img.At(7, 6), clGreen);
  EXPECT_EQ(img.At(8, 6), clBlack);
  EXPECT_EQ(img.At(7, 7), clBlack);
  EXPECT_EQ(img.At(59, 39), clYellow);
  EXPECT_EQ(img.At(54, 39), clBlack);
  EXPECT_EQ(img.At(2, 2), clAqua);    // the visible corner of the outline
  EXPECT_EQ(img.At(1, 1), clYellow);  // its inside, in the brush of that moment
  EXPECT_EQ(img.At(3, 3), clBlack);
}

TEST_F(CanvasTest, TextOutDrawsAnOpaqueBrushBoxThatHidesWhatWasUnder) {
  TCanvas& c = front->Canvas();
  c.Brush.Color = clWhite;
  c.FillRect(TRect{0, 0, 60, 40});
  c.Brush.Color = clBlack;
  c.Font.Color = clRed;
  c.TextOut(4, 6, "Rdy");
  int w = 0, h = 0;
  // The size is measured with the same font, so the box the text must cover is known. The asserts
  // below keep that box within the paint box and big enough to test.
  CurrentBackend().MeasureText(c.Font, "Rdy", w, h);
  ASSERT_GT(w, 10);
  ASSERT_LT(4 + w, 60);
  ASSERT_GE(h, 12);
  const ShownPixels img = Shown(*front);
  int red = 0;
  for (int y = 6; y < 6 + h; ++y)
    for (int x = 4; x < 4 + w; ++x) {
      ASSERT_NE(img.At(x, y), clWhite) << "white left under the text at " << x << "," << y;
      // The colour test allows for smoothed edges, so only strongly red pixels count as text.
      if (RedOf(img.At(x, y)) > 128 && GreenOf(img.At(x, y)) < 100) ++red;
    }
  EXPECT_GT(red, 10) << "no text drawn";
  // These are the pixels just outside each side of the text box: left, right, below and above.
  // They keep the white fill.
  EXPECT_EQ(img.At(3, 6), clWhite);
  EXPECT_EQ(img.At(4 + w, 6), clWhite);
  EXPECT_EQ(img.At(4, 6 + h), clWhite);
  EXPECT_EQ(img.At(4, 5), clWhite);
}

TEST_F(CanvasTest, CopyRectCopiesPixelsFromAnotherBox) {
  TCanvas& src = back->Canvas();
  src.Pen.Color = clAqua;
  src.Brush.Color = clRed;
  src.Rectangle(10, 10, 20, 16);
  TCanvas& dst = front->Canvas();
  // Both rectangles are 12 × 8, so pixels copy one to one: source (9 + x, 9 + y) goes to (30 + x,
  // 5 + y).
  dst.CopyRect(TRect{30, 5, 42, 13}, src, TRect{9, 9, 21, 17});
  const ShownPixels b = Shown(*front);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(b.At(30 + x, 5 + y), Backing(*back, 9 + x, 9 + y)) << x << "," << y;
  // (31, 6) comes from (10, 10) on the outline, and (32, 7) from (11, 11) inside it. (29, 6) is
  // left of the copied area.
  EXPECT_EQ(b.At(31, 6), clAqua);
  EXPECT_EQ(b.At(32, 7), clRed);
  EXPECT_EQ(b.At(29, 6), clBlack);
}

TEST_F(CanvasTest, CanvasWorksOutsideAPaintAndRepaintErasesWithTheBoxColour) {
  front->SetColor(clGreen);
  front->Canvas().Brush.Color = clRed;
  // Drawing outside a paint shows at once, as the next check proves.
  front->Canvas().FillRect(TRect{0, 0, 5, 5});
  EXPECT_EQ(Shown(*front).At(1, 1), clRed);
  form->Refresh();
  // The refresh erases the box in its own colour, set here to green, so the red drawn earlier is
  // gone.
  EXPECT_EQ(Shown(*front).At(1, 1), clGreen);
  EXPECT_EQ(Shown(*front).At(59, 39), clGreen);
}

TEST_F(CanvasTest, ASizeChangeKeepsWhatFitsAndRepaintFillsTheRest) {
  front->SetColor(clGreen);
  front->Canvas().Brush.Color = clRed;
  front->Canvas().FillRect(TRect{0, 0, 5, 5});
  // The box grows past the 60 × 40 form, so pixels beyond it are read with Backing.
  front->SetBounds(0, 0, 80, 50);
  EXPECT_EQ(Backing(*front, 1, 1), clRed);
  form->Refresh();
  EXPECT_EQ(Shown(*front).At(1, 1), clGreen);
  // After the refresh, the area the size change added is green as well.
  EXPECT_EQ(Backing(*front, 79, 49), clGreen);
}

}  // namespace
}  // namespace platform::testing
