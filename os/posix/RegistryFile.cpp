// Parsing, editing and writing of a REGEDIT4 text file (format in RegistryFile.h).
#include "os/posix/RegistryFile.h"

#include <cstdio>
#include <unordered_map>

namespace platform {

namespace {

// Lowers only the ASCII letters A to Z; every other byte, 8-bit ones included, passes through
// unchanged, so all name comparisons here ignore ASCII case only.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// Every key and value-name comparison goes through here; the lengths must match first, so "A" and
// "A\" never compare equal.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Serves both the "dword:" and "hex" type tags and the test in HasKey of whether a section key
// lies below another key.
bool StartsWithFolded(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimStart(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// CR LF is tested before LF so that such a line reports its two-byte break. The result is empty
// only for a last line that has no break.
std::string_view LineBreakOf(std::string_view raw) {
  if (raw.ends_with("\r\n")) return "\r\n";
  if (raw.ends_with("\n")) return "\n";
  if (raw.ends_with("\r")) return "\r";
  return "";
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A physical line without its break and without trailing blanks.
std::string_view LineText(std::string_view raw) {
  return TrimEnd(raw.substr(0, raw.size() - LineBreakOf(raw).size()));
}

// The physical line of `bytes` that starts at `at`, with its break: LF, CR LF or a CR alone.
std::string_view LineAt(std::string_view bytes, std::size_t at) {
  // A CR directly followed by LF ends the line after both bytes; a lone CR or LF ends it after
  // one. With no break the line runs to the end: in "a\r\nb", the line at 0 is "a\r\n" and the
  // line at 3 is "b".
  std::size_t end = bytes.find_first_of("\r\n", at);
  if (end == std::string_view::npos)
    end = bytes.size();
  else if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
    end += 2;
  else
    end += 1;
  return bytes.substr(at, end - at);
}

// `text` split at a comment: the data before it (blanks trimmed) and the rest, from the first
// blank after the data on. The rest is empty when there is no comment.
std::pair<std::string_view, std::string_view> SplitComment(std::string_view text) {
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos) return {text, {}};
  std::string_view data = TrimEnd(text.substr(0, semicolon));
  // The rest starts right after the trimmed data, so it keeps the blanks before ';'. For "01 ; x",
  // data is "01" and the rest is " ; x", and a rewrite can append it with its spacing unchanged.
  return {data, text.substr(data.size())};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to `maxDigits` hex digits and nothing else.
std::optional<std::uint32_t> ParseHexNumber(std::string_view s, std::size_t maxDigits) {
  // The digit limit keeps n within 32 bits: 8 digits for a dword or type, 2 for a byte. With a
  // limit of 2, "ff" gives 255, while "" and "100" give nullopt.
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<std::uint32_t>(d);
  }
  return n;
}

// True for the continuation of a byte list: hex digits, commas and blanks, perhaps with a
// comment and a final backslash. A blank line ends a list.
bool ContinuesByteList(std::string_view raw) {
  // The comment and the blanks at both ends are dropped first, so a line holding only a comment or
  // only blanks yields empty text and does not continue the list.
  std::string_view text = TrimStart(SplitComment(LineText(raw)).first);
  if (text.empty()) return false;
  for (char c : text)
    if (!(HexDigit(c) >= 0 || c == ',' || IsBlank(c) || c == '\\')) return false;
  return true;
}

// Reads a quoted text starting at s[0] == '"'; leaves `s` after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& s) {
  std::string out;
  std::size_t i = 1;
  for (;;) {
    if (i >= s.size()) return std::nullopt;
    char c = s[i++];
    if (c == '"') break;
    if (c == '\\' && i < s.size() && (s[i] == '\\' || s[i] == '"')) c = s[i++];
    out += c;
  }
  s.remove_prefix(i);
  return out;
}

// Puts a backslash before backslashes and quotes only, which is exactly what ParseQuoted undoes,
// so quoted text reads back to the same bytes.
std::string Escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Items are separated by commas, trimmed of blanks, and hold 1 or 2 hex digits each. For example,
// "01, ff,2" gives the bytes 01 ff 02, and an empty list gives empty data.
std::optional<std::string> ParseByteList(std::string_view s) {
  std::string out;
  while (true) {
    std::size_t comma = s.find(',');
    std::string_view item = s.substr(0, comma);
    item = TrimStart(item);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    if (item.empty()) {
      // Only a trailing comma (or an empty list) leaves an empty item.
      if (comma != std::string_view::npos) return std::nullopt;
      break;
    }
    auto byte = ParseHexNumber(item, 2);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
    if (TrimStart(s).empty()) break;  // "01,02,"
  }
  return out;
}

// The type must be REG_SZ, and the first NUL, CR or LF must be the final NUL. "ab\0" finds it at
// index 2, which equals size-1, so it is quoted; "a\nb\0" finds index 1, so it falls to hex(1).
bool CanQuote(const RegistryValue& v) {
  if (v.type != kRegSz || v.data.empty() || v.data.back() != '\0') return false;
  return v.data.find_first_of(std::string_view("\0\n\r", 3)) == v.data.size() - 1;
}

bool Writable(std::string_view s) {
  return s.find_first_of("\r\n") == std::string_view::npos;
}

// The BOM is stripped before the exact comparison; the caller has already trimmed trailing blanks
// and the line break.
bool IsHeader(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text == "REGEDIT4" || text == "Windows Registry Editor Version 5.00";
}

}  // namespace

// The low byte is stored first: -100 is 0xffffff9c, which gives the bytes 9c ff ff ff.
RegistryValue RegistryValue::Dword(std::int32_t value) {
  auto u = static_cast<std::uint32_t>(value);
  std::string data;
  for (int i = 0; i < 4; ++i) data += static_cast<char>((u >> (8 * i)) & 0xff);
  return {kRegDword, data};
}

// Text past the first NUL is dropped, then one NUL is appended: "ab\0cd" becomes "ab\0".
RegistryValue RegistryValue::String(std::string_view text) {
  std::string data(text.substr(0, text.find('\0')));
  data += '\0';
  return {kRegSz, data};
}

std::string FormatRegistryValue(std::string_view name, const RegistryValue& value,
                                std::string_view eol) {
  // An empty name is written as @=, which Parse reads back as an empty name.
  std::string line = name.empty() ? "@=" : "\"" + Escaped(name) + "\"=";
  // The dword form is used only for exactly 4 bytes; a REG_DWORD of any other size is written as
  // hex(4) bytes instead.
  if (value.type == kRegDword && value.data.size() == 4) {
    std::uint32_t u = 0;
    // Rebuilds the number little-endian, with data[3] as the highest byte.
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(value.data[i]);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", u);
    return line + "dword:" + digits;
  }
  if (CanQuote(value)) {
    return line + "\"" + Escaped(std::string_view(value.data).substr(0, value.data.size() - 1)) +
           "\"";
  }
  // REG_BINARY is written as "hex:", and any other type as "hex(N):" with N in unpadded lower-case
  // hex, so type 1 gives "hex(1):".
  char prefix[20];
  if (value.type == kRegBinary)
    std::snprintf(prefix, sizeof prefix, "hex:");
  else
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
  line += prefix;
  // Long byte lists go on over several lines, each but the last ending in ",\".
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(value.data[i]));
    if (i > 0) {
      line += ',';
      // Wrapping is checked after each comma once the current physical line exceeds 76 characters.
      // lineStart is 0 for the first line, so the name and prefix count toward its length. After a
      // wrap, lineStart marks the two-space indent, so the indent counts too.
      if (line.size() - lineStart > 76) {
        line += "\\";
        line += eol;
        lineStart = line.size();
        line += "  ";
      }
    }
    line += byte;
  }
  return line;
}

RegistryFile::RegistryFile() {
  // The header goes into a single text run. eol_ keeps its "\n" default, so new lines end in LF.
  AddText("REGEDIT4\n");
}

// Merges kept lines into the run before them when there is one. Callers must therefore add lines
// in file order.
void RegistryFile::AddText(std::string_view raw) {
  if (!lines_.empty() && lines_.back().kind == Kind::kText)
    lines_.back().raw += raw;
  else
    lines_.push_back({Kind::kText, std::string(raw), {}, {}, {}, {}});
}

std::optional<RegistryFile> RegistryFile::Parse(std::string_view bytes, std::string* error,
                                                std::size_t* unreadable) {
  // LineAt on empty bytes returns an empty view, so the empty check can share the same condition.
  const std::string_view header = LineAt(bytes, 0);
  if (bytes.empty() || !IsHeader(LineText(header))) {
    if (error) *error = bytes.empty() ? "empty file" : "no REGEDIT4 header";
    return std::nullopt;
  }
  RegistryFile file;
  // Drops the constructor's REGEDIT4 line so that the file's own header, BOM included, is kept
  // byte for byte.
  file.lines_.clear();
  file.AddText(header);
  // New lines take the header's break; a one-line file whose header has no break keeps "\n".
  if (std::string_view eol = LineBreakOf(header); !eol.empty()) file.eol_ = eol;

  std::size_t skipped = 0;
  std::string key;
  bool inKey = false;  // false before any key and below a key line that cannot be read
  // end is set in the body, and a byte list can move it past its continuation lines.
  for (std::size_t at = header.size(), end; at < bytes.size(); at = end) {
    const std::string_view physical = LineAt(bytes, at);
    end = at + physical.size();  // moves on over the lines a byte list continues on
    std::string_view text = TrimStart(LineText(physical));
    // Blank and comment lines change neither the current key nor inKey.
    if (text.empty() || text.front() == ';') {
      file.AddText(physical);
      continue;
    }
    // Everything else is a key or a value line; when it cannot be read it is kept as text.
    Line line{Kind::kValue, std::string(physical), {}, {}, {}, {}};
    bool read = false;
    if (text.front() == '[') {
      inKey = false;
      // A readable key line is at least "[x]" and ends in ']' once trailing blanks are gone. A
      // "[-...]" line counts as unreadable. Any bracket line clears inKey first, so values below
      // an unreadable one are skipped.
      if (text.size() >= 3 && text.back() == ']' && text[1] != '-') {
        key = text.substr(1, text.size() - 2);
        inKey = true;
        line.kind = Kind::kSection;
        line.key = key;
        read = true;
      }
    } else if (inKey && (text.front() == '"' || text.front() == '@')) {
      // Fills name, value and comment as it goes and returns whether the whole line was read. When
      // it returns false, the line is stored as text, so partly filled fields are dropped.
      read = [&] {
        if (text.front() == '@') {
          text.remove_prefix(1);
        } else {
          auto quoted = ParseQuoted(text);
          if (!quoted) return false;
          line.name = *quoted;
        }
        text = TrimStart(text);
        if (text.empty() || text.front() != '=') return false;
        text = TrimStart(text.substr(1));
        if (!text.empty() && text.front() == '"') {
          auto quoted = ParseQuoted(text);
          if (!quoted) return false;
          auto [rest, comment] = SplitComment(text);
          // Only blanks and a comment may follow the closing quote; "a"x is unreadable.
          if (!rest.empty()) return false;
          line.value = {kRegSz, *quoted + '\0'};
          line.comment = comment;
          return true;
        }
        if (StartsWithFolded(text, "dword:")) {
          auto [digits, comment] = SplitComment(text.substr(6));
          auto n = ParseHexNumber(digits, 8);
          if (!n) return false;
          // The round trip through int32 keeps the bit pattern, so "ffffff9c" stays 0xffffff9c.
          line.value = RegistryValue::Dword(static_cast<std::int32_t>(*n));
          line.comment = comment;
          return true;
        }
        if (!StartsWithFolded(text, "hex")) return false;
        text.remove_prefix(3);
        line.value.type = kRegBinary;
        // An optional "(N)" gives the type in up to 8 hex digits; "hex(7):" yields type 7. Without
        // it, the type stays REG_BINARY.
        if (!text.empty() && text.front() == '(') {
          const std::size_t close = text.find(')');
          if (close == std::string_view::npos) return false;
          auto type = ParseHexNumber(text.substr(1, close - 1), 8);
          if (!type) return false;
          line.value.type = *type;
          text.remove_prefix(close + 1);
        }
        if (text.empty() || text.front() != ':') return false;
        auto [list, comment] = SplitComment(text.substr(1));
        std::string items;
        // While the list ends in a backslash and the next physical line looks like more bytes, the
        // backslash is dropped, that line joins raw and end moves past it. "hex:01,02,\" followed
        // by "  03" collects "01,02,  03", which is three bytes. After a continuation, no comment
        // is kept.
        while (!list.empty() && list.back() == '\\' && end < bytes.size() &&
               ContinuesByteList(LineAt(bytes, end))) {
          const std::string_view next = LineAt(bytes, end);
          items += list.substr(0, list.size() - 1);
          line.raw += next;
          end += next.size();
          list = SplitComment(LineText(next)).first;
          comment = {};
        }
        // A final backslash with nothing after it to continue is dropped.
        if (!list.empty() && list.back() == '\\') list.remove_suffix(1);  // nothing follows
        items += list;
        auto data = ParseByteList(items);
        if (!data) return false;
        line.value.data = *data;
        line.comment = comment;
        return true;
      }();
      if (read) line.key = key;
    }
    if (read) {
      file.lines_.push_back(std::move(line));
    } else {
      ++skipped;
      // Keeps every byte from at to end, including any continuation lines already passed.
      file.AddText(bytes.substr(at, end - at));
    }
  }
  if (unreadable) *unreadable = skipped;
  return file;
}

// Joins the raw text of every line, so an unedited file comes back exactly as it was read.
std::string RegistryFile::Serialize() const {
  std::string out;
  for (const Line& line : lines_) out += line.raw;
  return out;
}

bool RegistryFile::HasKey(std::string_view key) const {
  for (const Line& line : lines_) {
    if (line.kind != Kind::kSection) continue;
    // Besides an exact match, a section below the key counts: "A\B" matches a section "A\B\C" but
    // not "A\BC".
    if (SameName(line.key, key)) return true;
    if (line.key.size() > key.size() && line.key[key.size()] == '\\' &&
        StartsWithFolded(line.key, key))
      return true;
  }
  return false;
}

const RegistryValue* RegistryFile::Find(std::string_view key, std::string_view name) const {
  // Searching from the end makes the later duplicate win. The returned pointer points into lines_,
  // and a later insertion by AddKey or Set can move it.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
    if (it->kind == Kind::kValue && SameName(it->key, key) && SameName(it->name, name))
      return &it->value;
  return nullptr;
}

bool RegistryFile::EndsWithBlankLine() const {
  // lines_ is never empty, because the constructor and Parse both store the header first.
  const Line& last = lines_.back();
  if (last.kind != Kind::kText) return false;
  std::string_view raw = last.raw;
  const std::string_view eol = LineBreakOf(raw);
  if (eol.empty()) return false;
  raw.remove_suffix(eol.size());
  // A run starts at the start of a line, so its last line begins after its last inner break.
  const std::size_t lastBreak = raw.find_last_of("\r\n");
  if (lastBreak != std::string_view::npos) raw.remove_prefix(lastBreak + 1);
  return TrimStart(raw).empty();
}

std::string RegistryFile::NewLineText(std::string text) const {
  return text + eol_;
}

void RegistryFile::EnsureLineBreak(std::size_t line) {
  if (LineBreakOf(lines_[line].raw).empty()) lines_[line].raw += eol_;
}

void RegistryFile::InsertLine(std::size_t at, Line line) {
  // Gives the previous line a break so that a last line lacking one does not run into the new
  // line. at must be at least 1, which the header at index 0 ensures.
  EnsureLineBreak(at - 1);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

bool RegistryFile::AddKey(std::string_view key) {
  // A leading '-' would read back as an unreadable "[-...]" line. A key that already exists
  // returns true and changes nothing.
  if (key.empty() || key.front() == '-' || !Writable(key)) return false;
  for (const Line& line : lines_)
    if (line.kind == Kind::kSection && SameName(line.key, key)) return true;
  // A blank line before each new key, as exported files have.
  if (!EndsWithBlankLine()) {
    EnsureLineBreak(lines_.size() - 1);
    AddText(eol_);
  }
  std::string k(key);
  InsertLine(lines_.size(), {Kind::kSection, NewLineText("[" + k + "]"), k, {}, {}, {}});
  return true;
}

// An existing value is rewritten in place at its last occurrence, keeping its comment and its own
// line break. Otherwise the key is added if needed and a new line is inserted.
bool RegistryFile::Set(std::string_view key, std::string_view name, const RegistryValue& value) {
  if (!Writable(name)) return false;
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (it->kind == Kind::kValue && SameName(it->key, key) && SameName(it->name, name)) {
      it->raw = FormatRegistryValue(it->name, value, eol_) + it->comment +
                std::string(LineBreakOf(it->raw));
      it->value = value;
      return true;
    }
  }
  if (!AddKey(key)) return false;
  // After the last value of the key's last section, or right below its header.
  std::size_t at = 0;
  // Takes the last section of the key and places the new line after that section's last value,
  // looking only up to the next section. If the section has no values, the line goes right below
  // the header.
  for (std::size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind == Kind::kSection && SameName(lines_[i].key, key)) {
      at = i + 1;
      for (std::size_t j = i + 1; j < lines_.size() && lines_[j].kind != Kind::kSection; ++j)
        if (lines_[j].kind == Kind::kValue) at = j + 1;
      break;
    }
  }
  // Uses the section's own spelling of the key, so the stored key matches the header's case.
  std::string k(lines_[at - 1].key);
  InsertLine(at, {Kind::kValue,
                  NewLineText(FormatRegistryValue(name, value, eol_)),
                  k,
                  std::string(name),
                  {},
                  value});
  return true;
}

std::vector<std::string> RegistryFile::Keys() const {
  std::vector<std::string> keys;
  // Used as a set of case-folded keys, so each key is listed once under its first spelling.
  std::unordered_map<std::string, bool> seen;
  for (const Line& line : lines_)
    if (line.kind == Kind::kSection && seen.emplace(Folded(line.key), true).second)
      keys.push_back(line.key);
  return keys;
}

std::vector<RegistryFile::Entry> RegistryFile::Entries() const {
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;
  for (const Line& line : lines_) {
    if (line.kind != Kind::kValue) continue;
    // The key cannot hold a line break, so it separates the two names unambiguously.
    auto [it, added] = index.emplace(Folded(line.key) + '\n' + Folded(line.name), entries.size());
    // A later duplicate replaces the value but keeps the first position and spelling, which agrees
    // with Find's later-wins rule.
    if (added)
      entries.push_back({line.key, line.name, line.value});
    else
      entries[it->second].value = line.value;
  }
  return entries;
}

}  // namespace platform
