// Reading a scan file: bytes from CompressedInput, through nlohmann's SAX parser (which keeps
// its own stack, so no nesting depth reaches the call stack), into a state machine that
// checks the format's shape and feeds a TreeBuilder. An entry is handled when its info object
// closes; a folder is opened in the builder at its info object and closed at the end of its
// array.
#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>
#include <vector>

#include "os/CompressedInput.h"
#include "os/Paths.h"
#include "tree/HardLinks.h"
#include "tree/ScanFile.h"
#include "tree/TreeBuilder.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr int kEntriesPerStep = 4096;

// The file's bytes as a pull source with a count of those the parser has taken.
class Source {
 public:
  explicit Source(const std::string& path) : input_(path), buffer_(new char[kChunk]) {}

  bool AtEnd() {
    if (pos_ < len_) return false;
    consumed_ += len_;
    pos_ = 0;
    len_ = input_.Read(buffer_.get(), kChunk);
    return len_ == 0;
  }
  char Peek() const { return buffer_[pos_]; }
  void Advance() { ++pos_; }
  std::uint64_t Consumed() const { return consumed_ + pos_; }
  const platform::CompressedInput& input() const { return input_; }

 private:
  platform::CompressedInput input_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0, len_ = 0;
  std::uint64_t consumed_ = 0;
};

// An input iterator over a Source, as the parser takes its input; the end iterator has none.
class SourceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  SourceIterator() = default;
  explicit SourceIterator(Source* source) : source_(source) {}
  char operator*() const { return source_->Peek(); }
  SourceIterator& operator++() {
    source_->Advance();
    return *this;
  }
  SourceIterator operator++(int) {
    SourceIterator before = *this;
    source_->Advance();
    return before;
  }
  bool operator==(const SourceIterator& other) const { return Ended() == other.Ended(); }

 private:
  bool Ended() const { return !source_ || source_->AtEnd(); }
  Source* source_ = nullptr;
};

// What one info object said.
struct Info {
  std::optional<std::string> name;
  std::uint64_t asize = 0;
  std::optional<std::uint64_t> dev, ino;
  std::uint64_t nlink = 0;
  bool hlnkc = false, readError = false, notreg = false;
  std::string excluded;
};

enum class Key { kName, kAsize, kDev, kIno, kNlink, kHlnkc, kReadError, kExcluded, kOther };

Key KeyOf(const std::string& key) {
  if (key == "name") return Key::kName;
  if (key == "asize") return Key::kAsize;
  if (key == "dev") return Key::kDev;
  if (key == "ino") return Key::kIno;
  if (key == "nlink") return Key::kNlink;
  if (key == "hlnkc") return Key::kHlnkc;
  if (key == "read_error") return Key::kReadError;
  if (key == "excluded") return Key::kExcluded;
  if (key == "notreg") return Key::kOther;  // a non-regular file counts its own size, as listed
  return Key::kOther;
}

struct Stopped {};

class Reader : public nlohmann::json_sax<nlohmann::json> {
 public:
  Reader(const std::string& path, Source& source, const ScanFileProgress& progress)
      : path_(path), source_(source), progress_(progress) {}

  std::unique_ptr<DirEnt> Finish() {
    if (!builder_ || stage_ != Stage::kDone) Fail("the file ends before its tree does");
    return builder_->Finish();
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ScanFileError(path_ + ": at byte " + std::to_string(source_.Consumed()) + ": " + what);
  }

  // The SAX interface. Every callback either moves the state machine on or fails.
  bool null() override { return Scalar("null"); }
  bool boolean(bool value) override {
    if (Skipping()) return true;
    if (InInfoValue()) {
      if (key_ == Key::kHlnkc) info_.hlnkc = value;
      if (key_ == Key::kReadError) info_.readError = value;
      if (key_ == Key::kExcluded && value) info_.excluded = "pattern";  // an older writer's form
      if (key_ == Key::kName || key_ == Key::kAsize || key_ == Key::kDev || key_ == Key::kIno ||
          key_ == Key::kNlink)
        Fail("a true or false where a name or number belongs");
      return true;
    }
    return Scalar("true or false");
  }
  bool number_integer(number_integer_t value) override {
    if (value >= 0) return number_unsigned(static_cast<number_unsigned_t>(value));
    if (Skipping()) return true;
    if (InInfoValue() && key_ == Key::kOther) return true;
    if (InInfoValue() && key_ != Key::kName && key_ != Key::kExcluded)
      Fail("a negative size or number");
    if (stage_ == Stage::kMajor || stage_ == Stage::kMinor) Fail("a negative version number");
    return Scalar("a negative number");
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (Skipping()) return true;
    if (stage_ == Stage::kMajor) {
      if (value != 1)
        Fail("format version " + std::to_string(value) + " is not the known version 1");
      stage_ = Stage::kMinor;
      return true;
    }
    if (stage_ == Stage::kMinor) {
      stage_ = Stage::kMetadata;
      return true;
    }
    if (InInfoValue()) {
      switch (key_) {
        case Key::kAsize:
          info_.asize = value;
          break;
        case Key::kDev:
          info_.dev = value;
          break;
        case Key::kIno:
          info_.ino = value;
          break;
        case Key::kNlink:
          info_.nlink = value;
          break;
        case Key::kOther:
          break;
        default:
          Fail("a number where a name, flag or text belongs");
      }
      return true;
    }
    return Scalar("a number");
  }
  bool number_float(number_float_t, const string_t&) override {
    if (Skipping()) return true;
    if (InInfoValue() && key_ == Key::kOther) return true;
    if (InInfoValue()) Fail("a size or number that is not a whole number from 0 to 2^64 - 1");
    return Scalar("a fractional number");
  }
  bool string(string_t& value) override {
    if (Skipping()) return true;
    if (InInfoValue()) {
      if (key_ == Key::kName) {
        info_.name = std::move(value);
      } else if (key_ == Key::kExcluded) {
        info_.excluded = std::move(value);
      } else if (key_ != Key::kOther) {
        Fail("a text where a number or flag belongs");
      }
      return true;
    }
    return Scalar("a text");
  }
  bool binary(binary_t&) override { return Scalar("binary data"); }

  bool start_object(std::size_t) override {
    if (Skipping() || (InInfoValue() && key_ == Key::kOther)) return Skip();
    if (stage_ == Stage::kMetadata) {
      stage_ = Stage::kRoot;
      return Skip();
    }
    if (stage_ != Stage::kTree || in_info_) Fail("an object where the format has none");
    if (InInfoValue()) Fail("an object where a value belongs");
    in_info_ = true;
    info_ = Info{};
    return true;
  }
  bool key(string_t& key) override {
    if (Skipping()) return true;
    key_ = KeyOf(key);
    return true;
  }
  bool end_object() override {
    if (Skipping()) return Unskip();
    in_info_ = false;
    if (!info_.name) Fail("an entry without a name");
    Frame& dir = folders_.back();
    if (!dir.hasInfo) {
      OpenFolder();
    } else {
      AddEntry();
    }
    return Step();
  }
  bool start_array(std::size_t) override {
    if (Skipping() || (InInfoValue() && key_ == Key::kOther)) return Skip();
    if (stage_ == Stage::kStart) {
      stage_ = Stage::kMajor;
      return true;
    }
    if (stage_ == Stage::kRoot) {
      stage_ = Stage::kTree;
      folders_.push_back({});
      return true;
    }
    if (stage_ != Stage::kTree || in_info_) Fail("an array where the format has none");
    if (!folders_.back().hasInfo) Fail("a folder's array that does not start with its info");
    folders_.push_back({});
    return true;
  }
  bool end_array() override {
    if (Skipping()) return Unskip();
    if (stage_ == Stage::kTree) {
      const Frame dir = folders_.back();
      if (!dir.hasInfo) Fail("an empty folder array, without its info");
      folders_.pop_back();
      // A folder that could not be read is marked, as a live scan marks it; one whose listing
      // broke off keeps what was listed and is aborted too.
      const bool aborted = dir.readError && dir.children > 0;
      if (dir.readError) {
        static const std::string kNoted = "the scan that wrote the file could not read it";
        builder_->MarkUnreadable(&kNoted);
      }
      if (folders_.empty()) {
        if (aborted) builder_->MarkAborted();
        stage_ = Stage::kAfterTree;
      } else {
        builder_->CloseFolder(aborted);
      }
      return true;
    }
    if (stage_ == Stage::kAfterTree) {
      stage_ = Stage::kDone;
      return true;
    }
    if (stage_ == Stage::kMajor || stage_ == Stage::kMinor) Fail("no format version");
    Fail("no tree");
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    std::string what = error.what();
    // nlohmann's text starts with its own error id: keep what follows it.
    if (const auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
    throw ScanFileError(path_ + ": at byte " + std::to_string(position) + ": " + what);
  }

 private:
  enum class Stage { kStart, kMajor, kMinor, kMetadata, kRoot, kTree, kAfterTree, kDone };
  struct Frame {
    bool hasInfo = false;
    bool readError = false;
    std::optional<std::uint64_t> dev;
    std::uint64_t children = 0;
  };

  bool InInfoValue() const { return in_info_; }
  bool Skipping() const { return skip_ > 0; }
  bool Skip() {
    ++skip_;
    return true;
  }
  bool Unskip() {
    --skip_;
    return true;
  }
  bool Scalar(const char* what) {
    if (Skipping() || (InInfoValue() && key_ == Key::kOther)) return true;
    if (InInfoValue()) Fail(std::string(what) + " where a name, number or flag belongs");
    if (stage_ == Stage::kMajor || stage_ == Stage::kMinor)
      Fail(std::string(what) + " where the format version belongs");
    if (stage_ == Stage::kMetadata) Fail(std::string(what) + " where the metadata belongs");
    Fail(std::string(what) + " where a folder or an entry belongs");
  }

  // A name must be one path component: nothing that climbs or splits a path.
  void CheckName(const std::string& name) const {
    if (name.empty() || name == "." || name == ".." ||
        name.find(platform::kPathSeparator) != std::string::npos ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
      Fail("the entry name \"" + name + "\" is not a single file name");
  }

  void OpenFolder() {
    Frame& dir = folders_.back();
    dir.hasInfo = true;
    dir.readError = info_.readError;
    dir.dev = info_.dev ? info_.dev
                        : (folders_.size() > 1 ? folders_[folders_.size() - 2].dev : std::nullopt);
    if (folders_.size() == 1) {
      std::string root = *info_.name;
      if (root.empty()) Fail("a root without a path");
      if (root.back() != platform::kPathSeparator && root.back() != '/')
        root.push_back(platform::kPathSeparator);
      builder_ = std::make_unique<TreeBuilder>(root);
    } else {
      CheckName(*info_.name);
      ++folders_[folders_.size() - 2].children;
      builder_->OpenFolder(*info_.name);
    }
  }

  void AddEntry() {
    Frame& dir = folders_.back();
    const std::string& name = *info_.name;
    CheckName(name);
    ++dir.children;
    // An entry that could not be queried is left out, as a live scan leaves it out.
    if (info_.readError) return;
    if (info_.excluded == "otherfs" || info_.excluded == "kernfs") {
      // A mount point that was not entered: an empty folder, as a live scan shows a pseudo
      // file system's mount point.
      builder_->OpenFolder(name);
      builder_->CloseFolder(false);
      return;
    }
    std::uint64_t size = info_.asize;
    const bool linked = info_.hlnkc || info_.nlink > 1;
    if (linked && info_.ino &&
        !links_.FirstSight(info_.dev ? *info_.dev : dir.dev.value_or(0), *info_.ino))
      size = 0;
    builder_->AddFile(name, size);
  }

  bool Step() {
    if (++entries_ % kEntriesPerStep == 0 && progress_.step &&
        !progress_.step(source_.input().FileBytesRead(), source_.input().FileSize()))
      throw Stopped{};
    return true;
  }

  const std::string& path_;
  Source& source_;
  const ScanFileProgress& progress_;
  Stage stage_ = Stage::kStart;
  std::vector<Frame> folders_;
  std::unique_ptr<TreeBuilder> builder_;
  HardLinks links_;
  Info info_;
  Key key_ = Key::kOther;
  bool in_info_ = false;
  int skip_ = 0;
  std::uint64_t entries_ = 0;
};

}  // namespace

std::unique_ptr<DirEnt> ReadScanFile(const std::string& path, const ScanFileProgress& progress) {
  std::unique_ptr<Source> source;
  try {
    source = std::make_unique<Source>(path);
  } catch (const platform::Exception& e) {
    throw ScanFileError(e.what());
  }
  Reader reader(path, *source, progress);
  try {
    nlohmann::json::sax_parse(SourceIterator(source.get()), SourceIterator(), &reader);
  } catch (const Stopped&) {
    return nullptr;
  } catch (const ScanFileError&) {
    throw;
  } catch (const platform::Exception& e) {
    throw ScanFileError(e.what());
  }
  return reader.Finish();
}
