#include "tree/ScanFileText.h"

#include <charconv>
#include <ctime>

#include "os/Paths.h"
#include "tree/ScanFile.h"

void AppendScanFileHead(std::string& out) {
  out += "[1,2,{\"progname\":\"";
  out += kScanFileProgram;
  out += "\",\"progver\":\"1.0.0\",\"timestamp\":";
  out += std::to_string(static_cast<long long>(std::time(nullptr)));
  out += "},\n";
}

void AppendEscaped(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      out += "\\u00";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
}

void AppendNumber(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string_view RootName(std::string_view path) {
  // One trailing separator goes, unless the one before it is a separator or a drive's colon:
  // "//" and "C:\\" stay whole, so that reading the name back gives the same root.
  if (path.size() > 1 && path.back() == platform::kPathSeparator) {
    const char before = path[path.size() - 2];
    if (before != ':' && before != platform::kPathSeparator) path.remove_suffix(1);
  }
  return path;
}
