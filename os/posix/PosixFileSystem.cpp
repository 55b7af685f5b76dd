// The POSIX file system. A root folder is opened by its path; every folder below it is opened
// relative to its parent's open listing with O_NOFOLLOW | O_DIRECTORY, so no path length
// limit applies and a link swapped in for a folder is never followed. Listings are read with
// getdents64 (readdir elsewhere); entries are queried relative to their folder without
// following links, so a link is a file of its own size.
//
// A listing reads its entries a chunk at a time, each with the answer its caller's plan asks
// for (the directory type where the caller wants kinds only, else fstatat), so that one call
// of the caller's lane (OffThreadFileSystem.h) serves thousands of entries. A folder that
// vanished is left out rather than shown empty.
//
// The listings opened from one root form a chain, the passes' current path. The chain knows
// the device and inode of each folder on it: a folder that is one of its own ancestors (a
// bind-mount loop) is listed as empty, and so is a kernel pseudo file system. To need only a
// few descriptors at any depth, only the innermost kMaxOpen listings below the root keep
// theirs (fewer when the process runs out); an older one reads the rest of its entries into
// memory and closes its descriptor, and gets it back through ".." of its child when the
// passes return to it.
//
// A chain runs a read-ahead (ReadAhead.h) from the first Next of its root: the root hands its
// own listing to the read-ahead to read, and from then on a folder the
// read-ahead queued from an entry of a served listing is served from memory when the pass
// opens that entry, entry by entry in the same order, with the answers the workers' queries
// gave. Such a folder is not opened by the pass at all (the worker opened it, refusing links
// and mount crossings); its listing has no descriptor until the pass must open a sub-folder
// the read-ahead did not read, and then gets one opened down from the nearest folder above
// that has one. The loop check is the same for both: a folder whose device and inode are an
// ancestor's is listed as empty.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "os/FileSystem.h"
#include "os/OffThreadFileSystem.h"
#include "os/posix/DirReader.h"
#include "os/posix/PseudoFileSystems.h"
#include "os/posix/ReadAhead.h"

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace platform {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
constexpr int kSubDirFlags = kOpenFlags | O_NOFOLLOW;
// Listings below the root that keep their descriptor open.
constexpr int kMaxOpen = 24;
// Entries a listing reads from its own descriptor at a time, with their answers: one call of
// the caller's lane for that many entries.
constexpr std::size_t kChunk = 4096;

bool OutOfDescriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

bool IdentityOf(int fd, Identity& id) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// What a query of the entry `name` of the open folder `fd` answers, without following a link.
bool Stat(int fd, const char* name, EntryInfo& info) {
  struct stat st;
  if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.size = info.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
  info.allocated = info.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_blocks) * 512;
  info.links = info.isDirectory ? 1 : static_cast<std::uint32_t>(st.st_nlink);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

bool IsPseudoFileSystem(int fd) {
#ifdef __linux__
  struct statfs fs;
  return fstatfs(fd, &fs) == 0 && IsPseudoFileSystemMagic(static_cast<unsigned long>(fs.f_type));
#else
  (void)fd;
  return false;
#endif
}

class PosixListing;

// The listings open below one root, innermost last.
struct Chain {
  std::unordered_set<Identity, IdentityHash> ancestors;  // every folder on the chain
  PosixListing* root = nullptr;
  PosixListing* innermost = nullptr;
  PosixListing* oldestOpen = nullptr;  // the outermost listing below the root with a descriptor
  int open = 0;                        // listings below the root with a descriptor
  ListingPlan plan;  // what the root's caller will walk, and so what is read ahead
  std::unique_ptr<ReadAhead> readAhead;
  bool readAheadTried = false;

  // Closes the descriptor of the oldest open listing below the root other than `keep`;
  // false when there is none.
  bool EvictOne(const PosixListing* keep);
};

class EmptyListing final : public DirListing {
 public:
  explicit EmptyListing(bool pseudo = false) : pseudo_(pseudo) {}
  const char* Next() override { return nullptr; }
  bool Query(const std::string&, EntryInfo&) override { return false; }
  bool IsPseudoMount() const override { return pseudo_; }
  bool AtOnce(Call) const override { return true; }

 private:
  bool pseudo_;
};

class PosixListing final : public DirListing {
 public:
  // Takes `fd`, the open folder `id` named `name` in `outer` (nullptr for a root, which then
  // starts a chain of its own). A folder served from the read-ahead comes with its listing
  // `served` and needs no descriptor (-1) until it must open a sub-folder the read-ahead
  // did not read.
  PosixListing(int fd, Identity id, const char* name, PosixListing* outer,
               std::unique_ptr<ReadFolder> served)
      : fd_(fd),
        id_(id),
        name_(name),
        outer_(outer),
        readAhead_(served != nullptr),
        served_(std::move(served)) {
    if (outer_) {
      chain_ = outer_->chain_;
    } else {
      ownChain_ = std::make_unique<Chain>();
      chain_ = ownChain_.get();
      chain_->root = this;
    }
    chain_->ancestors.insert(id_);
    chain_->innermost = this;
    if (outer_ && fd_ >= 0) {
      if (!chain_->oldestOpen) chain_->oldestOpen = this;
      ++chain_->open;
    }
    if (!readAhead_) reader_ = std::make_unique<DirReader>(fd_);
  }

  ~PosixListing() override {
    chain_->ancestors.erase(id_);
    chain_->innermost = outer_;
    if (outer_) {
      if (fd_ >= 0) --chain_->open;
      if (chain_->oldestOpen == this) chain_->oldestOpen = nullptr;
      if (outer_->fd_ < 0 && !outer_->readAhead_) outer_->Reopen(fd_);
    }
    if (fd_ >= 0) close(fd_);
    if (served_ && chain_->readAhead) chain_->readAhead->Recycle(std::move(served_));
  }
  PosixListing(const PosixListing&) = delete;
  PosixListing& operator=(const PosixListing&) = delete;

  // For a root: what its caller will walk below it.
  void SetPlan(const ListingPlan& plan) { chain_->plan = plan; }

  const char* Next() override {
    last_ = nullptr;
    takeTried_ = false;
    lastServed_ = nullptr;
    StartReadAhead();
    // Past what is in memory: the next chunk from the listing's own descriptor (for a root
    // whose listing the read-ahead read only in part, the rest of it).
    if (reader_ && (!served_ || servedPos_ >= served_->entries.size())) ReadChunk();
    if (served_ && servedPos_ < served_->entries.size()) {
      lastServed_ = &served_->entries[servedPos_++];
      lastType_ = lastServed_->type;
      last_ = served_->NameOf(*lastServed_);
      return last_;
    }
    if (restPos_ >= rest_.size()) {
      if (readError_) throw std::system_error(readError_, std::generic_category(), "getdents64");
      return nullptr;
    }
    lastType_ = static_cast<unsigned char>(rest_[restPos_]);
    last_ = rest_.data() + restPos_ + 1;
    restPos_ += 1 + std::strlen(last_) + 1;
    return last_;
  }

  bool Query(const std::string&, EntryInfo& info) override {
    if (lastServed_) return Served(info);
    if (!last_ || fd_ < 0) return false;
    return Stat(fd_, last_, info);
  }

  bool QueryKind(const std::string& path, EntryInfo& info) override {
    if (lastServed_) return Served(info);
    if (!last_) return false;
    if (lastType_ == DT_UNKNOWN) return Query(path, info);
    info = {lastType_ == DT_DIR, 0};
    return true;
  }

  std::unique_ptr<DirListing> OpenSubDir(const std::string& path) override {
    // A folder the read-ahead queued from this entry comes from there without being opened
    // here, unless OpenSubDirAtOnce found it could not be read ahead.
    if (!takeTried_) {
      bool done = false;
      std::unique_ptr<DirListing> served = TakeServed(path, nullptr, done);
      if (done) return served;
    }
    if (!last_ || !OwnDescriptor()) return nullptr;
    const int fd = OpenChild(last_);
    if (fd < 0) return nullptr;
    return Listing(fd, last_, this);
  }

  std::unique_ptr<DirListing> OpenSubDirAtOnce(const std::string& path, bool& done) override {
    return TakeServed(path, chain_->plan.waiting, done);
  }

  bool AtOnce(Call call) const override {
    switch (call) {
      case Call::kNext:
        // Only the listing's own reader asks the system.
        return (served_ && servedPos_ < served_->entries.size()) || !reader_;
      case Call::kQuery:
        return lastServed_ != nullptr;
      case Call::kQueryKind:
        return lastServed_ || (last_ && lastType_ != DT_UNKNOWN);
      case Call::kClose:
        // A listing read ahead that never needed a descriptor, below an outer one that
        // needs none given back.
        return fd_ < 0 && outer_ && !(outer_->fd_ < 0 && !outer_->readAhead_);
    }
    return false;
  }

  // A listing for the open folder `fd` (taken), named `name` in `outer`.
  static std::unique_ptr<DirListing> Listing(int fd, const char* name, PosixListing* outer) {
    Identity id;
    const bool known = IdentityOf(fd, id);
    const bool loop = known && outer && outer->chain_->ancestors.count(id) > 0;
    const bool pseudo =
        known && !loop && (!outer || outer->id_.dev != id.dev) && IsPseudoFileSystem(fd);
    if (!known || loop || pseudo) {
      close(fd);
      if (!known) return nullptr;
      return std::make_unique<EmptyListing>(pseudo);
    }
    if (outer && outer->chain_->open >= kMaxOpen) outer->chain_->EvictOne(outer);
    return std::make_unique<PosixListing>(fd, id, name, outer, nullptr);
  }

  // Reads the rest of the entries into memory and closes the descriptor.
  void Evict() {
    try {
      const char* name;
      unsigned char type;
      while (reader_ && reader_->Read(name, type)) {
        rest_.push_back(static_cast<char>(type));
        rest_.append(name);
        rest_.push_back('\0');
      }
    } catch (const std::system_error& e) {
      readError_ = e.code().value();
    }
    reader_.reset();
    last_ = nullptr;
    lastServed_ = nullptr;
    close(fd_);
    fd_ = -1;
    --chain_->open;
  }

 private:
  friend struct Chain;

  // The sub-folder the last entry names, from the read-ahead: `done` with its listing (an
  // empty one for a loop), or with none when the wait was given up; not `done` when the
  // read-ahead has no listing of it. Waits with `hooks` while a worker reads it.
  std::unique_ptr<DirListing> TakeServed(const std::string& path, const WaitHooks* hooks,
                                         bool& done) {
    done = false;
    // It is opened here without being opened: it was opened below this one without following
    // a link or crossing a mount, so it is no pseudo file system, but it may still be a loop
    // where inodes repeat.
    if (!lastServed_ || !lastServed_->folder || !chain_->readAhead || takeTried_) return nullptr;
    takeTried_ = true;
    bool givenUp = false;
    std::unique_ptr<ReadFolder> folder =
        chain_->readAhead->Take(lastServed_->folder, hooks, path, givenUp);
    if (givenUp) {
      done = true;
      return nullptr;
    }
    if (!folder) return nullptr;
    done = true;
    if (chain_->ancestors.count(folder->id) > 0) {
      chain_->readAhead->Recycle(std::move(folder));
      return std::make_unique<EmptyListing>();
    }
    const Identity id = folder->id;
    return std::make_unique<PosixListing>(-1, id, last_, this, std::move(folder));
  }

  bool NeedsDescriptor() const { return restPos_ < rest_.size(); }

  // Gives a listing served without a descriptor one, opened down from the nearest folder
  // above that has one. False when that fails.
  bool OwnDescriptor() {
    if (fd_ >= 0) return true;
    const int fd = OpenFromAbove();
    if (fd < 0) return false;
    fd_ = fd;
    if (this != chain_->root) {
      if (chain_->open >= kMaxOpen) chain_->EvictOne(this);
      ++chain_->open;
      if (!chain_->oldestOpen) chain_->oldestOpen = this;
    }
    return true;
  }

  // Starts reading ahead what the root's caller said it will walk, at the root's first Next,
  // and hands it the root's listing to read: the root is served like any folder the
  // read-ahead read.
  void StartReadAhead() {
    if (this != chain_->root || chain_->readAheadTried) return;
    chain_->readAheadTried = true;
    const ListingPlan& plan = chain_->plan;
    if (!plan.subtree) return;
    chain_->readAhead = ReadAhead::Start(
        fd_, plan.depthLimit, plan.sizes ? ReadAhead::Answers::kSizes : ReadAhead::Answers::kKinds);
    if (!chain_->readAhead || !reader_) return;
    served_ = chain_->readAhead->ReadRoot(fd_, *reader_);
    if (served_ && served_->complete) reader_.reset();
  }

  // Reads up to kChunk more entries from the listing's descriptor into memory, each with the
  // answer the plan's queries want (its kind only, from the listing where it tells it, or
  // its size), so that Next and the queries answer from memory until the chunk is used up.
  // An error reading ends the listing: it is thrown once what was read before it is served.
  void ReadChunk() {
    if (!served_) served_ = std::make_unique<ReadFolder>();
    served_->names.clear();
    served_->entries.clear();
    servedPos_ = 0;
    const bool sizes = chain_->plan.sizes;
    try {
      const char* name;
      unsigned char type;
      while (served_->entries.size() < kChunk && reader_->Read(name, type)) {
        ReadEntry& entry = served_->entries.emplace_back();
        entry.name = static_cast<std::uint32_t>(served_->names.size());
        entry.type = type;
        served_->names.append(name, std::strlen(name) + 1);
        if (IsDots(name)) continue;
        if (!sizes && type != DT_UNKNOWN) {
          entry.found = true;
          entry.isDirectory = type == DT_DIR;
          continue;
        }
        EntryInfo info;
        if (!Stat(fd_, name, info)) continue;
        entry.found = true;
        entry.isDirectory = info.isDirectory;
        entry.size = info.size;
        entry.links = info.links;
        entry.inode = info.inode;
        entry.allocated = info.allocated;
      }
      // Its buffer is large, and the listing may stay open a long while.
      if (served_->entries.size() < kChunk) reader_.reset();
    } catch (const std::system_error& e) {
      readError_ = e.code().value();
      reader_.reset();
    }
  }

  bool Served(EntryInfo& info) const {
    if (!lastServed_ || !lastServed_->found) return false;
    // A file's device is its folder's: only folders can be mount points.
    info = {lastServed_->isDirectory, lastServed_->size,
            lastServed_->links,       static_cast<std::uint64_t>(id_.dev),
            lastServed_->inode,       lastServed_->allocated};
    return true;
  }

  // Opens the folder `name` of this listing, making room when the process is out of
  // descriptors. -1 when it can't be opened as a folder; throws when no room can be made.
  int OpenChild(const char* name) {
    for (;;) {
      const int fd = openat(fd_, name, kSubDirFlags);
      if (fd >= 0) return fd;
      if (!OutOfDescriptors(errno)) return -1;
      const int error = errno;
      if (!chain_->EvictOne(this))
        throw std::system_error(error, std::generic_category(), "openat");
    }
  }

  // Gets this evicted listing's descriptor back as its child closes: from `childFd` (the
  // child's, or -1) through "..", else, when entries are left to query, down from the nearest
  // ancestor with a descriptor; each step must reach the folder it reached before. Failing
  // that, the rest of the entries cannot be queried.
  void Reopen(int childFd) {
    int fd = childFd >= 0 ? openat(childFd, "..", kOpenFlags) : -1;
    Identity id;
    if (fd >= 0 && !(IdentityOf(fd, id) && id == id_)) {
      close(fd);
      fd = -1;
    }
    if (fd < 0 && NeedsDescriptor()) fd = OpenFromAbove();
    if (fd < 0) return;
    fd_ = fd;
    if (this != chain_->root) {
      ++chain_->open;
      if (!chain_->oldestOpen) chain_->oldestOpen = this;
    }
  }

  int OpenFromAbove() const {
    std::vector<const PosixListing*> path;
    const PosixListing* top = this;
    while (top->fd_ < 0) {
      path.push_back(top);
      top = top->outer_;
      if (!top) return -1;
    }
    int fd = dup(top->fd_);
    for (auto it = path.rbegin(); fd >= 0 && it != path.rend(); ++it) {
      const int next = openat(fd, (*it)->name_.c_str(), kSubDirFlags);
      close(fd);
      Identity id;
      fd = next;
      if (fd >= 0 && !(IdentityOf(fd, id) && id == (*it)->id_)) {
        close(fd);
        fd = -1;
      }
    }
    return fd;
  }

  int fd_;
  Identity id_;
  std::string name_;  // the name in the outer listing, for finding the folder again
  PosixListing* outer_;
  const bool readAhead_;  // served from the read-ahead: no descriptor needed to read it
  Chain* chain_ = nullptr;
  std::unique_ptr<Chain> ownChain_;
  std::unique_ptr<DirReader> reader_;  // while the descriptor is read
  std::string rest_;                   // after eviction: type byte, name, NUL; entry after entry
  std::size_t restPos_ = 0;
  int readError_ = 0;  // the error that ended reading the rest, given when it is reached
  const char* last_ = nullptr;
  unsigned char lastType_ = DT_UNKNOWN;
  bool takeTried_ = false;  // the read-ahead was asked for the last entry's folder
  // The listing as the read-ahead read it, or the chunk read last from the descriptor.
  std::unique_ptr<ReadFolder> served_;
  std::size_t servedPos_ = 0;
  const ReadEntry* lastServed_ = nullptr;
};

bool Chain::EvictOne(const PosixListing* keep) {
  PosixListing* victim = oldestOpen;
  if (!victim || victim == keep || victim == innermost) return false;
  PosixListing* next = nullptr;
  for (PosixListing* l = innermost; l && l != victim; l = l->outer_) next = l;
  victim->Evict();
  oldestOpen = next && next->fd_ >= 0 ? next : nullptr;
  return true;
}

// Opens `path` like open(2), also when it is longer than the system takes in one call.
int OpenPath(const std::string& path) {
  if (path.size() < PATH_MAX) return open(path.c_str(), kOpenFlags);
  int fd = open(path[0] == '/' ? "/" : ".", kOpenFlags);
  std::size_t start = 0;
  while (fd >= 0 && start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const int next = openat(fd, path.substr(start, end - start).c_str(), kOpenFlags);
      close(fd);
      fd = next;
    }
    start = end + 1;
  }
  return fd;
}

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<DirListing> OpenDir(const std::string& path, const ListingPlan& plan) override {
    const int fd = OpenPath(path);
    if (fd < 0) {
      if (OutOfDescriptors(errno))
        throw std::system_error(errno, std::generic_category(), "open " + path);
      return nullptr;
    }
    std::unique_ptr<DirListing> listing = PosixListing::Listing(fd, "", nullptr);
    if (auto* root = dynamic_cast<PosixListing*>(listing.get())) root->SetPlan(plan);
    return listing;
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem fs;
  static OffThreadFileSystem offThread(fs);
  return offThread;
}

}  // namespace platform
