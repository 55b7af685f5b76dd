#include "view/VisibleName.h"

#include <cstdint>
#include <cstdio>

namespace view {
namespace {

// Decodes the UTF-8 character at `at`; returns its length, or 0 for a byte that starts no
// valid sequence (overlong forms and surrogates included).
std::size_t Decode(const std::string& s, std::size_t at, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Characters that draw nothing or change how the text around them is laid out.
bool Invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x34F ||
         (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x8E2 ||
         c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) ||
         (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// "<U+202E>": ASCII only, so it reads the same in every font (a Japanese face draws the
// backslash of a "\u202E" as a yen sign).
std::string Escape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(c));
  return buffer;
}

bool RightToLeftLetter(char32_t c) {
  return (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

}  // namespace

std::string VisibleName(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    char32_t cp = 0;
    const std::size_t length = Decode(name, at, cp);
    if (length == 0) {
      shown += name[at++];
      continue;
    }
    if (Invisible(cp))
      shown += Escape(cp);
    else
      shown.append(name, at, length);
    at += length;
  }
  return shown;
}

bool HasRightToLeft(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Decode(text, at, cp);
    if (length != 0 && RightToLeftLetter(cp) && !Invisible(cp)) return true;
    at += length == 0 ? 1 : length;
  }
  return false;
}

}  // namespace view
