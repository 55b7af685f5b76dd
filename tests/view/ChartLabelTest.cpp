// Band labels: the name part of files and folders, the size texts at the K/M/G boundaries,
// names that are not valid UTF-8 (which reach the canvas byte for byte), names holding
// controls (shown as escapes), and the shortening of a label that does not fit its column.
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "tests/view/ViewFixtures.h"
#include "view/ChartLabel.h"
#include "view/LabelFit.h"
#include "view/VisibleName.h"

namespace testing_view {
namespace {

TEST(ChartLabel, SizeTexts) {
  const struct {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "0K"},
      {1000, "1K"},
      {1048576, "1024K"},
      {1048577, "1.0M"},
      {1073741824, "1024.0M"},
      {1073741825, "1.0G"},
      {3.0 * (1 << 29), "1.5G"},
      {1e18, "931322574.6G"},
  };
  for (const auto& c : cases) EXPECT_EQ(view::SizeText(c.bytes), c.text) << c.bytes;
}

// The process locale may use a decimal comma (a toolkit sets it from the environment); the
// chart's sizes keep their point.
TEST(ChartLabel, SizeTextIgnoresTheLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
    GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string text = view::SizeText(3.0 * (1 << 29));
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(text, "1.5G");
}

TEST(ChartLabel, NameParts) {
  EXPECT_EQ(view::FileNamePart(kSep + "data" + kSep + "report.final.pdf"), "report.final.pdf");
  EXPECT_EQ(view::FileNamePart("plain"), "plain");
  EXPECT_EQ(view::FolderNamePart(kSep + "data" + kSep + "my.dir" + kSep), "my.dir");
  // A long path is labelled from its first 259 characters less the last of them.
  const std::string longPath = kSep + std::string(150, 'a') + kSep + std::string(200, 'b') + kSep;
  EXPECT_EQ(view::FolderNamePart(longPath), std::string(259 - 152 - 1, 'b'));
}

TEST(ChartLabel, WholeLabels) {
  auto hand = MakeRoot(kSep + "data" + kSep);
  File(*hand, "readme.txt", 12 * 1024);
  File(*Folder(*hand, "System32"), "big", 3ull << 29);
  const auto root = Build(*hand);
  EXPECT_EQ(view::ChartLabel(*Find(*root, "readme.txt")), "readme.txt : 12K");
  EXPECT_EQ(view::ChartLabel(*Find(*root, "System32")), "System32 : 1.5G");
}

// The backend converts the label for display (tests/ui); the view leaves the bytes alone.
TEST(ChartLabel, NameInAnotherEncodingReachesTheCanvasUnchanged) {
  auto hand = MakeRoot(kSep + "data" + kSep);
  File(*hand, "caf\xE9.txt", 2048);
  Folder(*hand, "\xE5\x86\x99\xE7\x9C\x9F");
  const auto root = Build(*hand);
  const ObjEnt* latin1 = root->GetEntry(0);
  const ObjEnt* kana = root->GetEntry(1);
  EXPECT_EQ(view::ChartLabel(*latin1), "caf\xE9.txt : 2K");
  EXPECT_EQ(view::ChartLabel(*kana), "\xE5\x86\x99\xE7\x9C\x9F : 0K");
  EXPECT_EQ(latin1->GetName(), kSep + "data" + kSep + "caf\xE9.txt");
}

// Characters that steer or hide text are shown as escapes; everything else passes unchanged,
// bytes that are not UTF-8 included.
TEST(ChartLabel, VisibleNames) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"rtl_\xE2\x80\xAE"
       "evil.txt",
       "rtl_<U+202E>evil.txt"},
      {"two\nlines", "two<U+000A>lines"},
      {"tab\there\r", "tab<U+0009>here<U+000D>"},
      {"bell\x07 del\x7F", "bell<U+0007> del<U+007F>"},
      {"c1\xC2\x85", "c1<U+0085>"},
      {"zero\xE2\x80\x8Bwidth\xEF\xBB\xBF", "zero<U+200B>width<U+FEFF>"},
      {"isolate\xE2\x81\xA6x\xE2\x81\xA9", "isolate<U+2066>x<U+2069>"},
      {"tag\xF3\xA0\x80\x81", "tag<U+E0001>"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"bad\xFF\xFE\xE2\x80", "bad\xFF\xFE\xE2\x80"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(view::VisibleName(c.name), c.shown) << c.shown;
}

TEST(ChartLabel, LabelNamesAreEscaped) {
  auto hand = MakeRoot(kSep + "data" + kSep);
  File(*hand,
       "rtl_\xE2\x80\xAE"
       "evil.txt",
       220 * 1024);
  Folder(*hand, "new\nline");
  const auto root = Build(*hand);
  const ObjEnt* file = root->GetEntry(0);
  const ObjEnt* folder = root->GetEntry(1);
  EXPECT_EQ(view::ChartLabel(*file), "rtl_<U+202E>evil.txt : 220K");
  EXPECT_EQ(view::ChartLabel(*folder), "new<U+000A>line : 0K");
}

// With every byte one pixel wide: the name gives way, the size never does, and no cut falls
// inside a character or an escape.
TEST(ChartLabel, FittingKeepsTheSize) {
  const view::MeasureText bytes = [](const std::string& t) { return static_cast<int>(t.size()); };
  const std::string lrm = "\xE2\x80\x8E", ellipsis = "\xE2\x80\xA6";
  const struct {
    const char* name;
    const char* size;
    int width;
    std::string label;
  } cases[] = {
      {"short", "12K", 100, "short : 12K"},
      {"short", "12K", 11, "short : 12K"},
      {"abcdefghij", "1.5M", 14, "abcd" + ellipsis + " : 1.5M"},
      {"abcdefghij", "1.5M", 16, "abcdef" + ellipsis + " : 1.5M"},
      {"ab<U+202E>cdefgh", "1.5M", 18, "ab" + ellipsis + " : 1.5M"},
      {"ab<U+202E>cdefgh", "1.5M", 20, "ab<U+202E>" + ellipsis + " : 1.5M"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "1.5M", 13, "\xC3\xA9" + ellipsis + " : 1.5M"},
      {"abcdefghij", "1.5M", 10, ellipsis + " : 1.5M"},
      {"abcdefghij", "1.5M", 9, "1.5M"},
      {"abcdefghij", "1.5M", 0, "1.5M"},
      {"\xD7\xA9\xD7\x9C", "12K", 100, "\xD7\xA9\xD7\x9C" + lrm + " : 12K"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(view::FitLabel(c.name, c.size, c.width, bytes), c.label) << c.name << " " << c.width;
}

}  // namespace
}  // namespace testing_view
