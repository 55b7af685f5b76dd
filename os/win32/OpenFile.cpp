/*
 * Opens a file by its wide-text path on Windows. "-" means standard output for a writing mode, and
 * standard input for any other mode.
 */
#include "os/OpenFile.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "os/win32/WideText.h"

namespace platform {

FileHandle OpenFile(const std::string& path, const char* mode) {
  if (path == "-") {
    std::FILE* stream = std::strchr(mode, 'w') ? stdout : stdin;
    // Binary mode passes the bytes as they are, where text mode would translate newlines in the
    // piped data.
    _setmode(_fileno(stream), _O_BINARY);
    return {stream, false};
  }
  return {_wfopen(win32::ExtendedPath(path).c_str(), win32::WidenText(mode).c_str()), true};
}

}  // namespace platform
