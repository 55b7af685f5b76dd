// The JSON text both scan-file writers put out: the file's head, names escaped as JSON wants
// (other bytes kept as the file system gave them), numbers, and the root's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "[1,2,{metadata}," and a line break: what comes before the root folder.
void AppendScanFileHead(std::string& out);
// `text` as the inside of a JSON string.
void AppendEscaped(std::string& out, std::string_view text);
void AppendNumber(std::string& out, std::uint64_t value);
// The name a scan file gives the root folder held as `path` (ending in the separator): the
// path without that separator, except for a file system's root ("/", "C:\").
std::string_view RootName(std::string_view path);
