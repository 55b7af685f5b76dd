// Reading a scan file: bytes from CompressedInput into a fixed buffer, a lexer for JSON's
// tokens over that buffer, and a parser for just this format that feeds a TreeBuilder. The
// parser is a loop over an explicit stack of open folders, so no nesting depth reaches the call
// stack; values the format does not use (metadata, unknown keys) are checked as JSON and skipped
// with one bit per level. Texts are read into two buffers reused for every entry, so an entry
// costs no allocation here. An entry is handled when its info object closes; a folder is opened
// in the builder at its info object and closed at the end of its array. Every fault names the
// byte where the token at fault starts.
#include <cstring>
#include <vector>

#include "os/CompressedInput.h"
#include "os/Paths.h"
#include "tree/HardLinks.h"
#include "tree/ScanFile.h"
#include "tree/TreeBuilder.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr int kEntriesPerStep = 4096;

struct Stopped {};

enum class Token {
  kBeginArray,
  kEndArray,
  kBeginObject,
  kEndObject,
  kComma,
  kColon,
  kText,
  kNumber,
  kTrue,
  kFalse,
  kNull,
  kEnd,
};

// A number as written: whether it is a whole number from 0 to 2^64 - 1, and then its value.
struct Number {
  bool negative = false;
  bool whole = true;  // no fraction, no exponent, no overflow
  std::uint64_t value = 0;
};

// JSON's tokens, one at a time, from the file's bytes. A text's content (escapes decoded) is
// left in text(), a number's in number().
class Lexer {
 public:
  Lexer(const std::string& path, platform::CompressedInput& input)
      : path_(path), input_(input), buffer_(new char[kChunk]) {}

  Token Next() {
    for (;;) {
      if (pos_ == len_ && !Refill()) {
        start_ = Position();
        return Token::kEnd;
      }
      const char c = buffer_[pos_];
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++pos_;
        continue;
      }
      start_ = Position();
      ++pos_;
      switch (c) {
        case '[':
          return Token::kBeginArray;
        case ']':
          return Token::kEndArray;
        case '{':
          return Token::kBeginObject;
        case '}':
          return Token::kEndObject;
        case ',':
          return Token::kComma;
        case ':':
          return Token::kColon;
        case '"':
          ReadText();
          return Token::kText;
        case 't':
          Literal("rue");
          return Token::kTrue;
        case 'f':
          Literal("alse");
          return Token::kFalse;
        case 'n':
          Literal("ull");
          return Token::kNull;
        default:
          if (c == '-' || (c >= '0' && c <= '9')) {
            ReadNumber(c);
            return Token::kNumber;
          }
          NoValue(c);
      }
    }
  }

  const std::string& text() const { return text_; }
  const Number& number() const { return number_; }
  // Where the last token starts.
  std::uint64_t Start() const { return start_; }

  [[noreturn, gnu::noinline, gnu::cold]] void Fail(const std::string& what) const {
    FailAt(start_, what);
  }
  [[noreturn, gnu::noinline, gnu::cold]] void FailAt(std::uint64_t at,
                                                     const std::string& what) const {
    throw ScanFileError(path_ + ": at byte " + std::to_string(at) + ": " + what);
  }

 private:
  std::uint64_t Position() const { return consumed_ + pos_; }

  bool Refill() {
    consumed_ += len_;
    pos_ = 0;
    try {
      len_ = input_.Read(buffer_.get(), kChunk);
    } catch (const platform::Exception& e) {
      len_ = 0;
      throw ScanFileError(e.what());
    }
    return len_ > 0;
  }

  // The next byte of a token that must go on, or a fault when the file ends there.
  char Take(const char* inside) {
    if (pos_ == len_ && !Refill())
      FailAt(Position(), std::string("syntax error: the file ends inside ") + inside);
    return buffer_[pos_++];
  }

  [[noreturn, gnu::noinline, gnu::cold]] void NoValue(char c) const {
    Fail("syntax error: " + Shown(c) + " where a JSON value belongs");
  }

  static std::string Shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
    static const char kHex[] = "0123456789abcdef";
    return std::string("the byte 0x") + kHex[u >> 4] + kHex[u & 15];
  }

  [[gnu::noinline]] void Literal(const char* rest) {
    for (const char* p = rest; *p; ++p)
      if (Take("a literal") != *p) Fail("syntax error: a misspelt true, false or null");
  }

  void ReadText() {
    text_.clear();
    for (;;) {
      if (pos_ == len_ && !Refill())
        FailAt(Position(), "syntax error: the file ends inside a text");
      const char* begin = buffer_.get() + pos_;
      const char* end = buffer_.get() + len_;
      const char* p = begin;
      while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
      text_.append(begin, p);
      pos_ += static_cast<std::size_t>(p - begin);
      if (p == end) continue;
      const std::uint64_t at = Position();
      const char c = buffer_[pos_++];
      if (c == '"') return;
      if (c != '\\') FailAt(at, "syntax error: a control character inside a text");
      switch (Take("a text")) {
        case '"':
          text_.push_back('"');
          break;
        case '\\':
          text_.push_back('\\');
          break;
        case '/':
          text_.push_back('/');
          break;
        case 'b':
          text_.push_back('\b');
          break;
        case 'f':
          text_.push_back('\f');
          break;
        case 'n':
          text_.push_back('\n');
          break;
        case 'r':
          text_.push_back('\r');
          break;
        case 't':
          text_.push_back('\t');
          break;
        case 'u':
          ReadUnicodeEscape(at);
          break;
        default:
          FailAt(at, "syntax error: an unknown escape inside a text");
      }
    }
  }

  unsigned Hex4(std::uint64_t at) {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Take("a text");
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        FailAt(at, "syntax error: \\u not followed by four hexadecimal digits");
    }
    return value;
  }

  // \uXXXX, and a surrogate pair as one code point, into UTF-8.
  [[gnu::noinline]] void ReadUnicodeEscape(std::uint64_t at) {
    std::uint32_t code = Hex4(at);
    if (code >= 0xDC00 && code <= 0xDFFF)
      FailAt(at, "syntax error: a low surrogate \\u escape without a high one before it");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (Take("a text") != '\\' || Take("a text") != 'u')
        FailAt(at, "syntax error: a high surrogate \\u escape without a low one after it");
      const std::uint32_t low = Hex4(at);
      if (low < 0xDC00 || low > 0xDFFF)
        FailAt(at, "syntax error: a high surrogate \\u escape without a low one after it");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      text_.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text_.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text_.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text_.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text_.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text_.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text_.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // The byte at pos_, or 0 at the end of the file: a number may end the file.
  char PeekOrEnd() {
    if (pos_ == len_ && !Refill()) return 0;
    return buffer_[pos_];
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, `first` already taken.
  [[gnu::noinline]] void ReadNumber(char first) {
    number_ = Number{};
    char c = first;
    if (c == '-') {
      number_.negative = true;
      c = Take("a number");
      if (!IsDigit(c)) Fail("syntax error: a minus sign without digits");
    }
    number_.value = static_cast<std::uint64_t>(c - '0');
    if (c != '0') {
      while (IsDigit(c = PeekOrEnd())) {
        ++pos_;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (number_.value > (~std::uint64_t{0} - digit) / 10) number_.whole = false;
        number_.value = number_.value * 10 + digit;
      }
    }
    if (PeekOrEnd() == '.') {
      ++pos_;
      number_.whole = false;
      if (!IsDigit(Take("a number"))) Fail("syntax error: a decimal point without digits after it");
      while (IsDigit(PeekOrEnd())) ++pos_;
    }
    if (const char e = PeekOrEnd(); e == 'e' || e == 'E') {
      ++pos_;
      number_.whole = false;
      c = Take("a number");
      if (c == '+' || c == '-') c = Take("a number");
      if (!IsDigit(c)) Fail("syntax error: an exponent without digits");
      while (IsDigit(PeekOrEnd())) ++pos_;
    }
  }

  const std::string& path_;
  platform::CompressedInput& input_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0, len_ = 0;
  std::uint64_t consumed_ = 0;  // bytes before the buffer's
  std::uint64_t start_ = 0;
  std::string text_;
  Number number_;
};

const char* Describe(Token token) {
  switch (token) {
    case Token::kBeginArray:
      return "an array";
    case Token::kBeginObject:
      return "an object";
    case Token::kText:
      return "a text";
    case Token::kNumber:
      return "a number";
    case Token::kTrue:
    case Token::kFalse:
      return "true or false";
    case Token::kNull:
      return "null";
    default:
      return nullptr;  // not a value: a syntax error wherever a value belongs
  }
}

// What one info object said.
struct Info {
  bool hasName = false;
  std::uint64_t asize = 0;
  bool hasDev = false, hasIno = false;
  std::uint64_t dev = 0, ino = 0, nlink = 0;
  bool hlnkc = false, readError = false;
  bool excluded = false;
  bool otherFileSystem = false;  // excluded as another or a kernel pseudo file system
};

enum class Key { kName, kAsize, kDev, kIno, kNlink, kHlnkc, kReadError, kExcluded, kOther };

Key KeyOf(const std::string& key) {
  switch (key.size()) {
    case 3:
      if (key == "dev") return Key::kDev;
      if (key == "ino") return Key::kIno;
      break;
    case 4:
      if (key == "name") return Key::kName;
      break;
    case 5:
      if (key == "asize") return Key::kAsize;
      if (key == "nlink") return Key::kNlink;
      if (key == "hlnkc") return Key::kHlnkc;
      break;
    case 8:
      if (key == "excluded") return Key::kExcluded;
      break;
    case 10:
      if (key == "read_error") return Key::kReadError;
      break;
  }
  // dsize, notreg (a non-regular file counts its own size, as listed), extended fields.
  return Key::kOther;
}

class Reader {
 public:
  Reader(const std::string& path, platform::CompressedInput& input,
         const ScanFileProgress& progress)
      : input_(input), lex_(path, input), progress_(progress) {}

  std::unique_ptr<DirEnt> Read() {
    Expect(Token::kBeginArray, "the file's array");
    ReadVersion(true);
    Expect(Token::kComma, "a comma");
    ReadVersion(false);
    Expect(Token::kComma, "a comma");
    Token token = lex_.Next();
    if (token == Token::kEndArray) lex_.Fail("no tree");
    if (token != Token::kBeginObject) Misplaced(token, "the metadata");
    SkipContainer(token);
    token = lex_.Next();
    if (token == Token::kEndArray) lex_.Fail("no tree");
    if (token != Token::kComma) Unexpected(token, "a comma or the end of the file's array");
    token = lex_.Next();
    if (token != Token::kBeginArray) Misplaced(token, "the tree");
    ReadTree();
    token = lex_.Next();
    if (token != Token::kEndArray) Unexpected(token, "the end of the file's array");
    if (lex_.Next() != Token::kEnd)
      lex_.Fail("syntax error: more after the end of the file's array");
    return builder_->Finish();
  }

 private:
  struct Frame {
    bool readError = false;
    bool hasDev = false;
    std::uint64_t dev = 0;
    std::uint64_t children = 0;
  };

  [[noreturn]] void Unexpected(Token token, const char* expected) {
    if (token == Token::kEnd) lex_.Fail("syntax error: the file ends before its tree does");
    const char* what = Describe(token);
    lex_.Fail(std::string("syntax error: ") + (what ? what : "a bracket, comma or colon") +
              " where " + expected + " belongs");
  }
  // A value of the wrong kind for its place; a token that is no value is a syntax error.
  [[noreturn]] void Misplaced(Token token, const char* place) {
    const char* what = Describe(token);
    if (!what) Unexpected(token, place);
    lex_.Fail(std::string(what) + " where " + place + " belongs");
  }
  void Expect(Token wanted, const char* what) {
    const Token token = lex_.Next();
    if (token != wanted) Unexpected(token, what);
  }

  void ReadVersion(bool major) {
    const Token token = lex_.Next();
    if (token == Token::kEndArray) lex_.Fail("no format version");
    if (token != Token::kNumber) Misplaced(token, "the format version");
    const Number& n = lex_.number();
    if (n.negative) lex_.Fail("a negative version number");
    if (!n.whole) lex_.Fail("a format version that is not a whole number");
    if (major && n.value != 1)
      lex_.Fail("format version " + std::to_string(n.value) + " is not the known version 1");
  }

  // Checks and skips the rest of an array or object whose opening `open` was just read. One
  // bit per open level says whether it is an object.
  void SkipContainer(Token open) {
    std::vector<bool>& levels = skipLevels_;
    levels.assign(1, open == Token::kBeginObject);
    bool first = true;  // just inside a container: no comma before its first value
    for (;;) {
      Token token = lex_.Next();
      const bool inObject = levels.back();
      if (token == (inObject ? Token::kEndObject : Token::kEndArray)) {
        levels.pop_back();
        if (levels.empty()) return;
        first = false;
        continue;
      }
      if (!first) {
        if (token != Token::kComma)
          Unexpected(token, inObject ? "a comma or '}'" : "a comma or ']'");
        token = lex_.Next();
      }
      if (inObject) {
        if (token != Token::kText) Unexpected(token, "a key");
        Expect(Token::kColon, "a colon");
        token = lex_.Next();
      }
      if (token == Token::kBeginArray || token == Token::kBeginObject) {
        levels.push_back(token == Token::kBeginObject);
        first = true;
        continue;
      }
      if (!Describe(token)) Unexpected(token, "a value");
      first = false;
    }
  }

  // The value of an unknown key, its first token just read.
  void SkipValue(Token token) {
    if (token == Token::kBeginArray || token == Token::kBeginObject) return SkipContainer(token);
    if (!Describe(token)) Unexpected(token, "a value");
  }

  // The tree: the root folder's array, whose '[' was just read, and everything in it.
  void ReadTree() {
    OpenFolderArray();
    for (;;) {
      Token token = lex_.Next();
      if (token == Token::kEndArray) {
        CloseFolderArray();
        if (folders_.empty()) return;
        continue;
      }
      if (token != Token::kComma) Unexpected(token, "a comma or the end of a folder");
      token = lex_.Next();
      if (token == Token::kBeginObject) {
        ReadInfo();
        AddEntry();
      } else if (token == Token::kBeginArray) {
        OpenFolderArray();
      } else {
        Misplaced(token, "a folder or an entry");
      }
      Step();
    }
  }

  // A folder's array was opened: its info object must come first.
  void OpenFolderArray() {
    const Token token = lex_.Next();
    if (token == Token::kBeginArray)
      lex_.Fail("a folder's array that does not start with its info");
    if (token == Token::kEndArray) lex_.Fail("an empty folder array, without its info");
    if (token != Token::kBeginObject) Misplaced(token, "a folder's info");
    ReadInfo();
    const bool root = folders_.empty();
    Frame frame;
    frame.readError = info_.readError;
    if (info_.hasDev) {
      frame.hasDev = true;
      frame.dev = info_.dev;
    } else if (!root) {
      frame.hasDev = folders_.back().hasDev;
      frame.dev = folders_.back().dev;
    }
    if (root) {
      std::string path = name_;
      if (path.empty()) lex_.Fail("a root without a path");
      if (path.back() != platform::kPathSeparator && path.back() != '/')
        path.push_back(platform::kPathSeparator);
      builder_ = std::make_unique<TreeBuilder>(path);
    } else {
      CheckName();
      ++folders_.back().children;
      builder_->OpenFolder(name_);
    }
    folders_.push_back(frame);
  }

  void CloseFolderArray() {
    const Frame dir = folders_.back();
    folders_.pop_back();
    // A folder that could not be read is marked, as a live scan marks it; one whose listing
    // broke off keeps what was listed and is aborted too.
    const bool aborted = dir.readError && dir.children > 0;
    if (dir.readError) builder_->MarkUnreadable(&kNoted);
    if (folders_.empty()) {
      if (aborted) builder_->MarkAborted();
    } else {
      builder_->CloseFolder(aborted);
    }
  }

  // An info object, its '{' just read, into info_ and name_.
  void ReadInfo() {
    info_ = Info{};
    const std::uint64_t start = lex_.Start();
    Token token = lex_.Next();
    if (token != Token::kEndObject) {
      for (;;) {
        if (token != Token::kText) Unexpected(token, "a key");
        const Key key = KeyOf(lex_.text());
        Expect(Token::kColon, "a colon");
        ReadField(key, lex_.Next());
        token = lex_.Next();
        if (token == Token::kEndObject) break;
        if (token != Token::kComma) Unexpected(token, "a comma or '}'");
        token = lex_.Next();
      }
    }
    if (!info_.hasName) lex_.FailAt(start, "an entry without a name");
  }

  void ReadField(Key key, Token token) {
    if (key == Key::kOther) return SkipValue(token);
    switch (token) {
      case Token::kText:
        if (key == Key::kName) {
          name_.assign(lex_.text());
          info_.hasName = true;
        } else if (key == Key::kExcluded) {
          const std::string& why = lex_.text();
          info_.excluded = true;
          info_.otherFileSystem = why == "otherfs" || why == "othfs" || why == "kernfs";
        } else {
          lex_.Fail("a text where a number or flag belongs");
        }
        return;
      case Token::kNumber: {
        const Number& n = lex_.number();
        if (key != Key::kAsize && key != Key::kDev && key != Key::kIno && key != Key::kNlink)
          lex_.Fail("a number where a name, flag or text belongs");
        if (n.negative) lex_.Fail("a negative size or number");
        if (!n.whole) lex_.Fail("a size or number that is not a whole number from 0 to 2^64 - 1");
        if (key == Key::kAsize) info_.asize = n.value;
        if (key == Key::kDev) info_.hasDev = true, info_.dev = n.value;
        if (key == Key::kIno) info_.hasIno = true, info_.ino = n.value;
        if (key == Key::kNlink) info_.nlink = n.value;
        return;
      }
      case Token::kTrue:
      case Token::kFalse: {
        const bool value = token == Token::kTrue;
        if (key == Key::kHlnkc)
          info_.hlnkc = value;
        else if (key == Key::kReadError)
          info_.readError = value;
        else if (key == Key::kExcluded)
          info_.excluded = value;  // an older writer's form
        else
          lex_.Fail("a true or false where a name or number belongs");
        return;
      }
      default:
        Misplaced(token, "a name, number or flag");
    }
  }

  // A name must be one path component: nothing that climbs or splits a path.
  void CheckName() const {
    const std::string& name = name_;
    if (name.empty() || name == "." || name == ".." ||
        name.find(platform::kPathSeparator) != std::string::npos ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
      lex_.Fail("the entry name \"" + name + "\" is not a single file name");
  }

  void AddEntry() {
    Frame& dir = folders_.back();
    CheckName();
    ++dir.children;
    if (info_.readError) {
      // An entry that could not be queried is left out, and its folder counts as not wholly
      // read, as a live scan leaves it out and marks the folder.
      builder_->MarkUnreadable(&kNoted);
      return;
    }
    if (info_.excluded && info_.otherFileSystem) {
      // A mount point that was not entered: an empty folder, as a live scan shows a pseudo
      // file system's mount point.
      builder_->OpenFolder(name_);
      builder_->CloseFolder(false);
      return;
    }
    std::uint64_t size = info_.asize;
    const bool linked = info_.hlnkc || info_.nlink > 1;
    if (linked && info_.hasIno && size > 0 &&
        !links_.FirstSight(info_.hasDev ? info_.dev : dir.dev, info_.ino))
      size = 0;
    builder_->AddFile(name_, size);
  }

  void Step() {
    if (++entries_ % kEntriesPerStep == 0 && progress_.step &&
        !progress_.step(input_.FileBytesRead(), input_.FileSize()))
      throw Stopped{};
  }

  static inline const std::string kNoted = "the scan that wrote the file could not read it";

  platform::CompressedInput& input_;
  Lexer lex_;
  const ScanFileProgress& progress_;
  std::vector<Frame> folders_;
  std::vector<bool> skipLevels_;
  std::unique_ptr<TreeBuilder> builder_;
  HardLinks links_;
  Info info_;
  std::string name_;
  std::uint64_t entries_ = 0;
};

}  // namespace

std::unique_ptr<DirEnt> ReadScanFile(const std::string& path, const ScanFileProgress& progress) {
  std::unique_ptr<platform::CompressedInput> input;
  try {
    input = std::make_unique<platform::CompressedInput>(path, progress.waiting);
  } catch (const platform::Exception& e) {
    throw ScanFileError(e.what());
  } catch (const platform::InputGivenUp&) {
    return nullptr;
  }
  try {
    return Reader(path, *input, progress).Read();
  } catch (const Stopped&) {
    return nullptr;
  } catch (const platform::InputGivenUp&) {
    return nullptr;
  }
}
