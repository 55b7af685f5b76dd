// The settings file on disk (see RegistryFileStore.h) and OpenUserKey over it: a key opened
// here reads the file once when it opens, answers its reads from that, and changes the file
// one value at a time, each change reading and writing it once under the lock.
#include "os/posix/RegistryFileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "os/Registry.h"
#include "os/posix/UniqueFd.h"

namespace platform {

namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER";

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates `folder` and any missing parents, private to the user as new folders should be.
void MakeFolderChain(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(folder + " is not a folder");
    return;
  }
  if (errno != ENOENT && errno != ENOTDIR) ThrowErrno(folder);
  std::string parent = FolderOf(folder);
  if (parent != folder) MakeFolderChain(parent);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(folder);
}

// The same, saying which folder was wanted, which one failed and the system's reason.
void MakeFolders(const std::string& folder) {
  try {
    MakeFolderChain(folder);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("cannot create the folder " + folder + ": " + e.what());
  }
}

enum class ReadResult { kRead, kMissing, kTooLarge };

// Reads a whole regular file into `out`, unless it holds more than `limit` bytes.
ReadResult ReadFile(const std::string& path, std::string& out, std::size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return ReadResult::kMissing;
    ThrowErrno("cannot open " + path);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) ThrowErrno("cannot read " + path);
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    ThrowErrno(path + " is not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) return ReadResult::kTooLarge;
  // The file may grow while it is read: never more than one byte past the limit.
  out.assign(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      if (done > limit) return ReadResult::kTooLarge;
      out.resize(std::min(limit + 1, done * 2 + 4096));
    }
    ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot read " + path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return ReadResult::kRead;
}

// The file that `path` names once links are followed: a settings file that is a link (to a
// user's dotfiles, say) is written through to its target. Only links of this user or of root
// are followed, so a link planted by another user never makes a save replace its target.
std::string LinkTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
      throw std::runtime_error(current + " is a link owned by another user");
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) ThrowErrno("cannot read the link " + current);
    if (static_cast<std::size_t>(n) >= target.size())
      throw std::runtime_error("the link " + current + " changed while it was read");
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) throw std::runtime_error("the link " + current + " is empty");
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  errno = ELOOP;
  ThrowErrno("cannot follow the link " + path);
}

// Removes the temporary files (see TempFile) that saves killed before their rename left beside
// `path`. Called under the lock, when no save is running, so every one of them is stale.
void RemoveStaleTempFiles(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = path.substr(path.rfind('/') + 1) + ".";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + 10 && name.starts_with(prefix) && name.ends_with(".tmp"))
      ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

// A new, empty file beside `path` under a name no one else has: created exclusively, so a
// link or file already there is never used.
class TempFile {
 public:
  explicit TempFile(const std::string& path) : name_(path + ".XXXXXX.tmp") {
    fd_ = ::mkostemps(name_.data(), 4, O_CLOEXEC);
    if (fd_ < 0) ThrowErrno("cannot create a temporary file beside " + path);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes now, so that a failing close (a late write error) is seen.
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno("cannot write " + name_);
  }
  // Renames the file to `path`; it is then no longer removed.
  void RenameTo(const std::string& path) {
    if (::rename(name_.c_str(), path.c_str()) != 0) ThrowErrno("cannot replace " + path);
    kept_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool kept_ = false;
};

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
}

void SyncFolder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno("cannot open " + folder);
  // Some file systems cannot sync a folder (EINVAL); the rename is then as safe as they allow.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) ThrowErrno("cannot sync " + folder);
}

// The first of path.bad, path.bad.1, path.bad.2, ... that does not exist.
std::string FreeBadName(const std::string& path) {
  for (int n = 0;; ++n) {
    std::string name = path + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
      if (errno == ENOENT) return name;
      ThrowErrno("cannot use " + name);
    }
  }
}

class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_.get() < 0) ThrowErrno("cannot open " + path);
    while (::flock(fd_.get(), LOCK_EX) != 0)
      if (errno != EINTR) ThrowErrno("cannot lock " + path);
  }  // The lock goes with the descriptor.

 private:
  UniqueFd fd_;
};

// A key path as the program gives it ("Software\Halvardyn"), as a full path of the file.
std::string FullKey(const std::string& key) {
  std::size_t first = key.find_first_not_of('\\');
  std::size_t last = key.find_last_not_of('\\');
  if (first == std::string::npos) return kRoot;
  return std::string(kRoot) + "\\" + key.substr(first, last - first + 1);
}

class FileRegistryKey : public RegistryKey {
 public:
  FileRegistryKey(RegistryFileStore store, std::string key, std::optional<RegistryFile> file)
      : store_(std::move(store)), key_(std::move(key)), file_(std::move(file)) {}

  bool ValueExists(const std::string& name) override { return Value(name) != nullptr; }

  std::int32_t ReadInteger(const std::string& name) override {
    const RegistryValue* value = Value(name);
    if (!value) RaiseReadFailed(name);
    if (value->type != kRegDword || value->data.size() != 4) RaiseInvalidType(name);
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(value->data[i]);
    return static_cast<std::int32_t>(u);
  }

  std::string ReadString(const std::string& name) override {
    const RegistryValue* value = Value(name);
    if (!value) RaiseReadFailed(name);
    if (value->type != kRegSz && value->type != kRegExpandSz) RaiseInvalidType(name);
    return value->data.substr(0, value->data.find('\0'));
  }

  void WriteInteger(const std::string& name, std::int32_t value) override {
    Write(name, RegistryValue::Dword(value));
  }

  void WriteString(const std::string& name, const std::string& value) override {
    Write(name, RegistryValue::String(value));
  }

 private:
  const RegistryValue* Value(const std::string& name) const {
    return file_ ? file_->Find(key_, name) : nullptr;
  }

  void Write(const std::string& name, const RegistryValue& value) {
    try {
      file_ = store_.Update([&](RegistryFile& file) { return file.Set(key_, name, value); });
    } catch (const std::runtime_error& e) {
      RaiseWriteFailed(name, e.what());
    }
  }

  RegistryFileStore store_;
  std::string key_;
  std::optional<RegistryFile> file_;  // as read at opening or as last written
};

}  // namespace

std::string RegistryFileStore::DefaultPath() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string homeFolder = home && home[0] ? home : "";
    if (homeFolder.empty()) {
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) homeFolder = pw->pw_dir;
    }
    if (homeFolder.empty()) return {};
    config = homeFolder + "/.config";
  }
  return config + "/Halvardyn/Ombrelith.reg";
}

std::optional<RegistryFile> RegistryFileStore::Load() const {
  std::string bytes;
  try {
    if (ReadFile(path_, bytes, kMaxSize) != ReadResult::kRead) return std::nullopt;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return RegistryFile::Parse(bytes);
}

RegistryFile RegistryFileStore::Update(const std::function<bool(RegistryFile&)>& edit) {
  if (path_.empty()) throw std::runtime_error("no home folder for the settings file");
  MakeFolders(FolderOf(path_));
  FileLock lock(path_ + ".lock");
  const std::string target = LinkTarget(path_);

  std::string bytes;
  const ReadResult read = ReadFile(target, bytes, kMaxSize);
  std::optional<RegistryFile> file;
  if (read == ReadResult::kRead) file = RegistryFile::Parse(bytes);
  bytes = std::string();
  const bool damaged = read != ReadResult::kMissing && !file;
  if (!file) file.emplace();
  if (!edit(*file)) throw std::runtime_error("the name cannot be stored in the settings file");

  RemoveStaleTempFiles(target);
  TempFile temp(target);
  struct stat st;
  if (read != ReadResult::kMissing && ::stat(target.c_str(), &st) == 0)
    ::fchmod(temp.fd(), st.st_mode & 07777);
  WriteAll(temp.fd(), file->Serialize(), temp.name());
  if (::fsync(temp.fd()) != 0) ThrowErrno("cannot sync " + temp.name());
  temp.Close();
  if (damaged) {
    // A hard link keeps the damaged file under both names until the rename below, so no
    // failure in between leaves the settings without it. Without hard links, move it.
    std::string bad = FreeBadName(target);
    if (::link(target.c_str(), bad.c_str()) != 0 && ::rename(target.c_str(), bad.c_str()) != 0)
      ThrowErrno("cannot keep " + bad);
  }
  temp.RenameTo(target);
  SyncFolder(FolderOf(target));
  return std::move(*file);
}

std::unique_ptr<RegistryKey> OpenUserKey(const std::string& key, bool canCreate,
                                         std::string* whyNot) {
  auto fail = [&](std::string why) -> std::unique_ptr<RegistryKey> {
    if (whyNot) *whyNot = std::move(why);
    return nullptr;
  };
  RegistryFileStore store(RegistryFileStore::DefaultPath());
  if (store.path().empty()) return fail("no home folder for the settings file");
  std::string full = FullKey(key);
  // Keys open for full access or not at all: a store this user cannot change opens nothing,
  // as a registry key without write access does.
  std::string folder = FolderOf(store.path());
  if (::access(folder.c_str(), F_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) != 0)
    return fail(
        std::system_error(errno, std::generic_category(), "cannot change " + folder).what());
  auto file = store.Load();
  if (!file || !file->HasKey(full)) {
    if (!canCreate) return fail("the key " + full + " does not exist");
    try {
      file = store.Update([&](RegistryFile& f) { return f.AddKey(full); });
    } catch (const std::runtime_error& e) {
      return fail(e.what());
    }
  }
  return std::make_unique<FileRegistryKey>(std::move(store), std::move(full), std::move(file));
}

}  // namespace platform
