// BMP decoding: the file header, a BITMAPINFOHEADER (or a larger one), an optional palette
// and uncompressed rows, bottom-up unless the height is negative.
#include "ui/Bitmap.h"

#include <cstdint>
#include <map>

#include "os/Embedded.h"
#include "ui/Object.h"

namespace platform {

namespace {

// Builds an unsigned value from `bytes` consecutive bytes starting at `at`, least significant
// first: the bytes 0x36 0x00 0x00 0x00 give 54. It does not check bounds, so callers must keep `at
// + bytes` within `data`.
std::uint32_t ReadLE(std::string_view data, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
  return v;
}

}  // namespace

// Reads fields at fixed offsets: the 14-byte file header, then the info header at offset 14. The
// 54-byte minimum (14 + 40) covers every field read before the range checks, the last of which
// ends at offset 50.
TBitmapData DecodeBmp(std::string_view data, const std::string& what) {
  auto fail = [&](const std::string& why) { return Exception("Image " + what + ": " + why); };
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') throw fail("not a BMP file");
  const std::uint32_t pixelOffset = ReadLE(data, 10, 4);
  const std::uint32_t headerSize = ReadLE(data, 14, 4);
  // Width and height are read as signed 32-bit values, so a negative height comes through and
  // marks a top-down image.
  const int width = static_cast<std::int32_t>(ReadLE(data, 18, 4));
  const int rawHeight = static_cast<std::int32_t>(ReadLE(data, 22, 4));
  const int bits = static_cast<int>(ReadLE(data, 28, 2));
  const std::uint32_t compression = ReadLE(data, 30, 4);
  std::uint32_t colorsUsed = ReadLE(data, 46, 4);
  // Width must be 1..4096 and height ±1..4096, so the pixel count and the row sizes computed below
  // stay far from overflow.
  if (headerSize < 40 || width <= 0 || rawHeight == 0 || width > 4096 || rawHeight > 4096 ||
      rawHeight < -4096)
    throw fail("bad header");
  // Compression 3 is accepted only at 32 bits; its channel masks are never read, so pixels are
  // taken in stored byte order.
  if (compression != 0 && !(compression == 3 && bits == 32)) throw fail("compressed");
  if (bits != 4 && bits != 8 && bits != 24 && bits != 32) throw fail("unsupported depth");
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;

  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    // A colour count of 0 means a full palette: 16 entries at 4 bits, 256 at 8 bits.
    if (colorsUsed == 0) colorsUsed = 1u << bits;
    if (colorsUsed > (1u << bits)) throw fail("bad palette");
    // The palette follows the info header, whose size field counts itself, so a 40-byte header
    // puts it at 54. Each 4-byte entry loses its top byte and is made opaque.
    const std::size_t at = 14 + headerSize;
    if (at + colorsUsed * 4 > data.size()) throw fail("truncated palette");
    for (std::uint32_t i = 0; i < colorsUsed; ++i)
      palette.push_back(0xFF000000u | (ReadLE(data, at + i * 4, 4) & 0xFFFFFF));
  }

  // Rows are padded to whole 4-byte words. At 24 bits a width of 5 gives (120 + 31) / 32 = 4
  // words, which is 16 bytes.
  const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  if (pixelOffset + rowBytes * height > data.size()) throw fail("truncated pixels");

  TBitmapData out;
  out.Width = width;
  out.Height = height;
  out.Pixels.resize(static_cast<std::size_t>(width) * height);
  bool anyAlpha = false;
  for (int row = 0; row < height; ++row) {
    // In a bottom-up file the first stored row is the bottom one: row 0 lands at y = height - 1.
    const int y = topDown ? row : height - 1 - row;
    const std::size_t base = pixelOffset + rowBytes * row;
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      if (bits == 4) {
        const auto byte = static_cast<unsigned char>(data[base + x / 2]);
        // The high nibble holds the left pixel of each pair.
        const unsigned index = (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
        // A palette with fewer entries than the depth allows can still be indexed past its end, so
        // every index is checked.
        if (index >= palette.size()) throw fail("palette index out of range");
        argb = palette[index];
      } else if (bits == 8) {
        const auto index = static_cast<unsigned char>(data[base + x]);
        if (index >= palette.size()) throw fail("palette index out of range");
        argb = palette[index];
      } else if (bits == 24) {
        // The three stored bytes blue, green, red read as 0xRRGGBB, and an opaque alpha byte is
        // added.
        argb = 0xFF000000u | ReadLE(data, base + x * 3, 3);
      } else {
        argb = ReadLE(data, base + x * 4, 4);
        if (argb >> 24) anyAlpha = true;
      }
      out.Pixels[static_cast<std::size_t>(y) * width + x] = argb;
    }
  }
  // A 32-bit image without any alpha is opaque.
  if (bits == 32 && !anyAlpha)
    for (auto& p : out.Pixels) p |= 0xFF000000u;
  return out;
}

// Decodes each name once into a function-local map and returns references into it. These stay
// valid because std::map never moves its entries on insert. A failed decode throws before anything
// is stored, so a later call tries again.
const TBitmapData& EmbeddedImage(const std::string& name) {
  static std::map<std::string, TBitmapData> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::string_view data = FindEmbedded(name);
  if (data.empty()) throw Exception("Image " + name + " is not embedded in the program");
  return cache.emplace(name, DecodeBmp(data, name)).first->second;
}

// The key is the first pixel of the last row of `Pixels`, which is the bottom-left corner because
// rows are stored top-down. Every pixel equal to it becomes 0, which is fully transparent.
TBitmapData WithTransparentCorner(const TBitmapData& picture) {
  TBitmapData out = picture;
  if (out.Empty()) return out;
  const std::uint32_t key = out.Pixels[static_cast<std::size_t>(out.Height - 1) * out.Width];
  for (auto& p : out.Pixels)
    if (p == key) p = 0;
  return out;
}

}  // namespace platform
