// The REGEDIT4 text: what parses and to which values, which lines cannot be read (skipped and
// kept), what is no settings file at all, how values are written and that an edit changes
// nothing but the value it sets.
#include <gtest/gtest.h>

#include <string>

#include "os/posix/RegistryFile.h"

namespace {

using platform::FormatRegistryValue;
using platform::RegistryFile;
using platform::RegistryValue;

const char* const kKey = R"(HKEY_CURRENT_USER\Software\Halvardyn\Ombrelith\Default)";

// Puts a header, a blank line and the test key's section in front of body.
std::string WithKey(const std::string& body) {
  return std::string("REGEDIT4\n\n[") + kKey + "]\n" + body;
}

// Each int becomes one char, so NUL and high bytes can be written in place.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// In {n, bytes} the number is the type written as hex(n), with plain hex: giving 3. Dword keeps
// the 32-bit pattern, so ffffff9c reads as -100. Names match without regard to case, and the later
// of two matching lines wins.
TEST(RegistryFileParse, ValuesOfEveryNotation) {
  const struct {
    std::string text;
    const char* name;
    RegistryValue expected;
  } cases[] = {
      {WithKey("\"Left\"=dword:ffffff9c\n"), "Left", RegistryValue::Dword(-100)},
      {WithKey("\"Left\"=DWORD:1\n"), "Left", RegistryValue::Dword(1)},
      {WithKey("\"Path\"=\"/home/u/data/\"\n"), "Path", RegistryValue::String("/home/u/data/")},
      {WithKey(R"("Path"="C:\\ \"q\" \x")"
               "\n"),
       "Path", RegistryValue::String(R"(C:\ "q" \x)")},
      {WithKey("\"Path\"=\"\xff\xfe\"\n"), "Path", RegistryValue::String("\xff\xfe")},
      {WithKey("\"Path\" = \"spaced\"   \t\n"), "Path", RegistryValue::String("spaced")},
      {WithKey(R"("Na\"me\\"=dword:2)"), "Na\"me\\", RegistryValue::Dword(2)},
      {WithKey("@=\"unnamed\"\n"), "", RegistryValue::String("unnamed")},
      {WithKey("\"Bin\"=hex:\n"), "Bin", {3, ""}},
      {WithKey("\"Bin\"=hex:00,ff,\\\n  1,02\n"), "Bin", {3, Bytes({0, 255, 1, 2})}},
      {WithKey("\"Exp\"=hex(2):25,00\n"), "Exp", {2, Bytes({'%', 0})}},
      {WithKey("\"Q\"=hex(b):01,00,00,00,00,00,00,00,\n"),
       "Q",
       {11, Bytes({1, 0, 0, 0, 0, 0, 0, 0})}},
      {WithKey("\"Left\"=dword:1\n\"left\"=dword:2\n"), "LEFT", RegistryValue::Dword(2)},
      {"\xEF\xBB\xBFREGEDIT4\r\n[" + std::string(kKey) + "]\r\n\"Top\"=dword:00000005\r\n", "Top",
       RegistryValue::Dword(5)},
      {"REGEDIT4\r[" + std::string(kKey) + "]\r\"Top\"=dword:5\r", "Top", RegistryValue::Dword(5)},
      {"Windows Registry Editor Version 5.00\r\n\r\n[" + std::string(kKey) +
           "]\r\n\"Top\"=dword:5\r\n",
       "Top", RegistryValue::Dword(5)},
      {WithKey("\"Left\"=dword:00000001 ; note\n"), "Left", RegistryValue::Dword(1)},
      {WithKey("\"Left\"=dword:2;note\n"), "Left", RegistryValue::Dword(2)},
      {WithKey("\"Path\"=\"/a;b/\"\t; note \"x\"\n"), "Path", RegistryValue::String("/a;b/")},
      {WithKey("\"Bin\"=hex:01,02 ; note\n"), "Bin", {3, Bytes({1, 2})}},
      {WithKey("\"Bin\"=hex:01,\\ ; more below\n  02\n"), "Bin", {3, Bytes({1, 2})}},
      {WithKey("\"Bin\"=hex:01,\\\n"), "Bin", {3, Bytes({1})}},  // nothing follows
      {WithKey("\"Bin\"=hex:01,\\\n\n\"Top\"=dword:1\n"), "Bin", {3, Bytes({1})}},
  };
  // With no value set, Serialize must give back the exact input, including BOM, CR line ends and
  // comments after ';'.
  for (const auto& c : cases) {
    std::string error;
    auto file = RegistryFile::Parse(c.text, &error);
    ASSERT_TRUE(file) << c.text << "\n" << error;
    const RegistryValue* value = file->Find(kKey, c.name);
    ASSERT_TRUE(value) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
    EXPECT_EQ(file->Serialize(), c.text);  // unchanged, byte for byte
  }
}

// A wrong header, a header with extra characters or a NUL, empty text and binary bytes all make
// Parse fail as a whole. This differs from an unreadable line below a good header, which is only
// skipped.
TEST(RegistryFileParse, OnlyAFileWithoutAHeaderIsNoSettingsFile) {
  const std::string cases[] = {
      "",
      "REGEDIT5\n",
      "Windows Registry Editor Version 5.0\n",
      "REGEDIT4x\n[HKEY_CURRENT_USER\\A]\n",
      std::string("\x7f"
                  "ELF\x02\x01\x01\0\0\0",
                  10),
      std::string("REGEDIT4\0\n", 10),
  };
  for (const auto& text : cases) EXPECT_FALSE(RegistryFile::Parse(text)) << text;
}

// A line that cannot be read is skipped: its value is missing, the values around it load, it
// is kept byte for byte, also when a value is set afterwards, and setting its value adds a
// line that reads.
TEST(RegistryFileParse, UnreadableLinesAreSkippedAndKept) {
  // Each line is meant to set Left but breaks one rule: more than 8 dword digits, a non-hex digit,
  // no digits, a NUL, an unknown type, no '=' or no value, an unclosed quote, text after the
  // value, a broken name, empty or 3-digit hex bytes, a bad or oversized hex(n), a bad
  // continuation line, or no value syntax at all.
  const std::string cases[] = {
      "\"Left\"=dword:123456789\n",
      "\"Left\"=dword:12x\n",
      "\"Left\"=dword:\n",
      std::string("\"Left\"=dword:0\0\n", 16),
      "\"Left\"=qword:1\n",
      "\"Left\"\n",
      "\"Left\"=\n",
      "\"Left\"=\"/home/u/da\n",
      "\"Left\"=\"/a\" trailing\n",
      "\"Left=\"x\"\n",
      "\"Left\"=hex:1,,2\n",
      "\"Left\"=hex:123\n",
      "\"Left\"=hex(2:00\n",
      "\"Left\"=hex(123456789):00\n",
      "\"Left\"=hex:01,\\\n  0,,2\n",  // a bad continuation: both lines are kept
      "stray text\n",
  };
  for (const auto& bad : cases) {
    // The bad line sits between two good values, to show that parsing picks up again right after
    // it.
    const std::string text = WithKey("\"Top\"=dword:5\n" + bad + "\"Height\"=dword:7\n");
    std::size_t unreadable = 0;
    // The third argument receives the count of skipped lines. Each case must count exactly one,
    // including the two-line continuation case.
    auto file = RegistryFile::Parse(text, nullptr, &unreadable);
    ASSERT_TRUE(file) << bad;
    EXPECT_EQ(unreadable, 1u) << bad;
    EXPECT_EQ(file->Find(kKey, "Left"), nullptr) << bad;
    ASSERT_TRUE(file->Find(kKey, "Top") && file->Find(kKey, "Height")) << bad;
    EXPECT_EQ(*file->Find(kKey, "Height"), RegistryValue::Dword(7)) << bad;
    EXPECT_EQ(file->Serialize(), text);
    // Setting Left adds a line that reads, while the unreadable line stays as it was, as the
    // checks on written and again show.
    ASSERT_TRUE(file->Set(kKey, "Left", RegistryValue::Dword(1)));
    ASSERT_TRUE(file->Set(kKey, "Top", RegistryValue::Dword(6)));
    const std::string written = file->Serialize();
    EXPECT_NE(written.find(bad), std::string::npos) << bad;
    auto again = RegistryFile::Parse(written);
    ASSERT_TRUE(again) << bad;
    ASSERT_TRUE(again->Find(kKey, "Left")) << bad;
    EXPECT_EQ(*again->Find(kKey, "Left"), RegistryValue::Dword(1)) << bad;
    EXPECT_EQ(*again->Find(kKey, "Top"), RegistryValue::Dword(6)) << bad;
  }
}

// Values below a key line that cannot be read, or before any key, belong to no known key.
TEST(RegistryFileParse, ValuesOfNoKnownKeyAreSkipped) {
  // Values before any section, or under a cut, empty, "[-...]" or broken section line, belong to
  // no key: Entries is empty, yet every line is kept.
  const std::string cases[] = {
      "REGEDIT4\n\"Left\"=dword:1\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Hal\n\"Left\"=dword:1\n",
      "REGEDIT4\n[]\n\"Left\"=dword:1\n",
      "REGEDIT4\n[-HKEY_CURRENT_USER\\Software]\n\"Left\"=dword:1\n",
      std::string("REGEDIT4\n[") + kKey + "]\n[broken\n\"Left\"=dword:1\n",
  };
  for (const auto& text : cases) {
    auto file = RegistryFile::Parse(text);
    ASSERT_TRUE(file) << text;
    EXPECT_TRUE(file->Entries().empty()) << text;
    EXPECT_EQ(file->Serialize(), text);
  }
  // A file cut inside its last line keeps the cut line when a value is added.
  const std::string cut = WithKey("\"Top\"=dword:5\n\"Path\"=\"/home/u/da");
  auto file = RegistryFile::Parse(cut);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Find(kKey, "Path"), nullptr);
  // The new Path line goes right after Top and before the cut line, so the cut text stays last and
  // nothing is written after it.
  ASSERT_TRUE(file->Set(kKey, "Path", RegistryValue::String("/p/")));
  EXPECT_EQ(file->Serialize(), WithKey("\"Top\"=dword:5\n\"Path\"=\"/p/\"\n\"Path\"=\"/home/u/da"));
}

// A key exists if it is a section or an ancestor of one, matched without regard to case and only
// at whole path parts, so "A\\BB" and a trailing backslash do not match "A\\B".
TEST(RegistryFileParse, KeyExistsThroughASectionOrOneBelowIt) {
  auto file = RegistryFile::Parse("REGEDIT4\n[HKEY_CURRENT_USER\\A\\B\\C]\n");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->HasKey("hkey_current_user\\a\\b\\c"));
  EXPECT_TRUE(file->HasKey("HKEY_CURRENT_USER\\A"));
  EXPECT_FALSE(file->HasKey("HKEY_CURRENT_USER\\A\\B\\C\\D"));
  EXPECT_FALSE(file->HasKey("HKEY_CURRENT_USER\\A\\B\\"));
  EXPECT_FALSE(file->HasKey("HKEY_CURRENT_USER\\A\\BB"));
}

// A dword is written as 8 lowercase hex digits of its bit pattern. In strings only backslash and
// quote are escaped. A string holding CR or LF becomes hex(1) with a NUL added, while a type 1
// value without a NUL is written as given.
TEST(RegistryFileFormat, ValueLines) {
  const struct {
    const char* name;
    RegistryValue value;
    std::string line;
  } cases[] = {
      {"Left", RegistryValue::Dword(-100), R"("Left"=dword:ffffff9c)"},
      {"Top", RegistryValue::Dword(0x7fffffff), R"("Top"=dword:7fffffff)"},
      {"Path", RegistryValue::String(R"(C:\a "b")"), R"("Path"="C:\\a \"b\"")"},
      {"Path", RegistryValue::String("\xff/\x01"), "\"Path\"=\"\xff/\x01\""},
      {"Path", RegistryValue::String("a\nb\r"), R"("Path"=hex(1):61,0a,62,0d,00)"},
      {"Path", {1, "ab"}, R"("Path"=hex(1):61,62)"},  // no NUL to end it: kept so
      {"Exp", {2, Bytes({'%', 0})}, R"("Exp"=hex(2):25,00)"},
      {"Short", {4, Bytes({1, 2})}, R"("Short"=hex(4):01,02)"},
      {"Bin", {3, ""}, R"("Bin"=hex:)"},
      {"", RegistryValue::String(""), R"(@="")"},
      {"Na\"me\\", RegistryValue::Dword(1), R"("Na\"me\\"=dword:00000001)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRegistryValue(c.name, c.value), c.line);

  // A long byte list goes on over lines of at most 80 characters and reads back the same.
  RegistryValue big{3, std::string(100, '\x5a')};
  // 100 bytes at 3 characters each make about 300 characters, so the list must wrap onto
  // continuation lines. The loop checks the length of each line before its break.
  std::string line = FormatRegistryValue("Big", big);
  std::size_t start = 0;
  for (std::size_t end; (end = line.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u);
  auto file = RegistryFile::Parse(WithKey(line + "\n"));
  ASSERT_TRUE(file);
  EXPECT_EQ(*file->Find(kKey, "Big"), big);
}

TEST(RegistryFileEdit, ChangesOnlyTheValueItSets) {
  const std::string before =
      "REGEDIT4\n"
      "; written by hand\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\n"
      "\"Left\"=dword:00000001\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Halvardyn\\Ombrelith\\Default]\n"
      "\"Mine\"=hex:01,\\\n"
      "  02\n"
      "\"left\"=\"was a string\"   \n"
      "; about the next key\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\X]\n"
      "@=\"x\"";  // no line break at the end
  for (const std::string eol : {"\n", "\r\n"}) {
    std::string text = before;
    // Each step moves past the inserted eol, so the LF inside a newly written CRLF is not found
    // again.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += eol.size())
      text.replace(at, 1, eol);
    auto file = RegistryFile::Parse(text);
    ASSERT_TRUE(file);
    // "left" matches Left regardless of case, so this rewrites that line in place, dropping its
    // trailing spaces. Top is then inserted right after it, ahead of the comment that belongs to
    // the next key.
    ASSERT_TRUE(file->Set(kKey, "Left", RegistryValue::Dword(-100)));
    ASSERT_TRUE(file->Set(kKey, "Top", RegistryValue::Dword(2)));
    // The file has no final line break, so the new section is appended after an eol that ends the
    // last line and a blank line.
    ASSERT_TRUE(file->Set("HKEY_CURRENT_USER\\New", "Path", RegistryValue::String("/p/")));
    std::string expected = text;
    const std::string oldLine = "\"left\"=\"was a string\"   " + eol;
    expected.replace(expected.find(oldLine), oldLine.size(),
                     "\"left\"=dword:ffffff9c" + eol + "\"Top\"=dword:00000002" + eol);
    expected += eol + eol + "[HKEY_CURRENT_USER\\New]" + eol + "\"Path\"=\"/p/\"" + eol;
    EXPECT_EQ(file->Serialize(), expected);
  }
}

// With CR-only line ends, the edited line keeps its " ; note" after the new value, and the added
// line also ends in CR.
TEST(RegistryFileEdit, KeepsTheCommentAfterAValueAndTheFilesLineEnds) {
  auto file = RegistryFile::Parse(std::string("REGEDIT4\r[") + kKey +
                                  "]\r\"Left\"=dword:00000001 ; note\r");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Set(kKey, "Left", RegistryValue::Dword(-1)));
  ASSERT_TRUE(file->Set(kKey, "Top", RegistryValue::Dword(2)));
  EXPECT_EQ(file->Serialize(), std::string("REGEDIT4\r[") + kKey +
                                   "]\r\"Left\"=dword:ffffffff ; note\r\"Top\"=dword:00000002\r");
}

// Names or keys with a line break could split a line, so Set and AddKey refuse them. The empty
// file then serializes to just its header.
TEST(RegistryFileEdit, RefusesNamesThatWouldBreakTheFile) {
  RegistryFile file;
  EXPECT_FALSE(file.Set(kKey, "a\nb", RegistryValue::Dword(1)));
  EXPECT_FALSE(file.Set(kKey, "a\rb", RegistryValue::Dword(1)));
  EXPECT_FALSE(file.AddKey("HKEY_CURRENT_USER\\a\nb"));
  EXPECT_EQ(file.Serialize(), "REGEDIT4\n");
}

}  // namespace
