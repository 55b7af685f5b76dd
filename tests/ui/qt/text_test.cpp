// The Qt backend's one conversion of the layer's 8-bit text: UTF-8 shows as it is, and each
// invalid piece of a name in another encoding shows as one U+FFFD.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "ui/qt/QtSupport.h"
#include "ui/qt/Utf8Repair.h"

namespace platform::testing {
namespace {

TEST(Utf8Repair, ReplacesEachInvalidPiece) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80z", "a" + r + "z"},            // lone continuation byte
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"ab\xE3\x81", "ab" + r},             // cut short at the end
      {"\xE3\x81z", r + "z"},               // cut short before ASCII
      {"\xFF\xFE", r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(qt::RepairUtf8(c.in), c.out) << c.in;
}

TEST(ToQString, ShowsUtf8AsItIsAndEachInvalidPieceAsOneReplacementMark) {
  EXPECT_EQ(qt::ToQString("\xE5\x86\x99\xE7\x9C\x9F : 0K"),
            QString::fromStdU16String(u"\u5199\u771F : 0K"));
  EXPECT_EQ(qt::ToQString("caf\xE9.txt : 2K"), QString::fromStdU16String(u"caf\uFFFD.txt : 2K"));
  EXPECT_EQ(qt::ToQString("\xED\xA0\x80!"), QString::fromStdU16String(u"\uFFFD\uFFFD\uFFFD!"));
}

}  // namespace
}  // namespace platform::testing
