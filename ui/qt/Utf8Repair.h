// Makes 8-bit text from the file system valid UTF-8 for Qt's text: valid UTF-8 passes
// unchanged, and every maximal invalid piece becomes U+FFFD, so a name in another encoding
// still shows, one replacement mark per bad piece.
#pragma once

#include <string>
#include <string_view>

namespace platform::qt {

std::string RepairUtf8(std::string_view text);

}  // namespace platform::qt
