// A drive's volume opened as \\.\X: and read by offset. The handle is opened unbuffered: the
// table reader asks only for whole clusters into 4 KiB-aligned buffers, in 1 MiB chunks, so a
// scan of a large table neither fills the system's file cache nor holds more than its buffer.
#include "os/win32/VolumeReader.h"

#include <algorithm>

#include "os/Exception.h"
#include "os/win32/Handles.h"
#include "os/win32/WideText.h"

namespace platform::win32 {
namespace {

class VolumeBlocks final : public ntfs::BlockSource {
 public:
  explicit VolumeBlocks(UniqueFile volume) : volume_(std::move(volume)) {}

  void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) override {
    while (size > 0) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, kMostPerRead));
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      if (!::ReadFile(volume_.get(), out, want, &got, &at))
        throw Exception("cannot read the volume (error " + std::to_string(::GetLastError()) + ")");
      if (got == 0) throw Exception("cannot read the volume: past its end");
      out += got;
      offset += got;
      size -= got;
    }
  }

 private:
  static constexpr std::size_t kMostPerRead = std::size_t{1} << 24;
  UniqueFile volume_;
};

bool IsDriveLetterPath(const std::string& path) {
  return path.size() >= 3 &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && path[2] == '\\';
}

}  // namespace

std::unique_ptr<RawVolume> OpenLocalVolume(const std::string& path) {
  if (::GetACP() != CP_UTF8 || !IsDriveLetterPath(path)) return nullptr;
  const std::wstring root = WidenText(path.substr(0, 3));
  const UINT type = ::GetDriveTypeW(root.c_str());
  if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) return nullptr;
  const std::wstring device = L"\\\\.\\" + root.substr(0, 2);
  UniqueFile volume(::CreateFileW(device.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr));
  if (!volume) return nullptr;
  auto raw = std::make_unique<RawVolume>();
  raw->blocks = std::make_unique<VolumeBlocks>(std::move(volume));
  raw->folder = path.substr(3);
  while (!raw->folder.empty() && raw->folder.back() == '\\') raw->folder.pop_back();
  raw->everyNameCounts = true;
  return raw;
}

}  // namespace platform::win32
