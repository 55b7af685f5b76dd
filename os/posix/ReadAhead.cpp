// The read-ahead's workers. Each takes the queued folder earliest in the walk, lists it whole
// and answers each entry's query as the pass would: an entry the listing types as a folder is
// opened (O_NOFOLLOW | O_DIRECTORY, relative to its parent), anything else is queried without
// following links; for a pass that needs kinds only, what the listing types is taken as it is.
// A folder that opened is queued in turn (a few at a time, under one lock), unless it is the
// root of a mount (where a bind-mount loop or a pseudo file system may start: the pass
// decides those itself). While descriptors are to spare it waits open; otherwise it waits
// closed and is opened again by its path below the root, refusing links and mount crossings,
// and read only if it is the same folder.
// The finished listing waits, keyed by the folder's device and inode, until the pass opens
// that folder and takes it, or passes it by. When the pass reaches a folder no worker has
// begun, it reads it itself the same way, so that what lies below is still read ahead.
#include "os/posix/ReadAhead.h"

#include "os/posix/DirReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// Workers at the start, and at most. With a warm cache one, with the pass, keeps the
// processors busy, and more would only contend with them; each time a long read had to wait
// for the disk, or the pass waited long for a folder, one more joins.
constexpr int kFirstWorkers = 1;
constexpr int kWorkers = 8;
constexpr std::chrono::microseconds kLongWait{2000};
constexpr int kMaxDescriptors = 32;
// A worker reading a large folder queues what it found every so many sub-folders.
constexpr std::size_t kFoundBatch = 16;
// Tries for the lock before sleeping on it.
constexpr int kSpins = 40;
// Listings given back for reuse: how many, and how large each may be.
constexpr std::size_t kSpareFolders = 16;
constexpr std::size_t kSpareBytes = 16 << 10;
constexpr std::size_t kMaxBytes = 4 << 20;        // in listings ready for the pass
constexpr std::size_t kMaxFolderBytes = 2 << 20;  // one listing larger is left to the pass
constexpr std::size_t kMaxPending = 2 << 20;      // in folders queued
constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

using Clock = std::chrono::steady_clock;

std::atomic<bool> readAheadOn{true};
std::atomic<std::uint64_t> served{0};

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder's identity, and whether it is the root of a mount.
bool Inspect(int fd, Identity& id, bool& mountRoot) {
  struct statx st;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_INO, &st) != 0) return false;
  id = {static_cast<dev_t>(makedev(st.stx_dev_major, st.stx_dev_minor)),
        static_cast<ino_t>(st.stx_ino)};
  mountRoot = !(st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) ||
              (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  return true;
}

// Opens the folder `path` below `root` again. No link is followed and no mount crossed on
// the way, so it is a folder that was found there or nothing.
UniqueFd OpenBelow(int root, const std::string& path) {
  open_how how{};
  how.flags = kFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  return UniqueFd(static_cast<int>(syscall(SYS_openat2, root, path.c_str(), &how, sizeof how)));
}

// Whether this thread has read from the disk since it last asked: a long read that had to is
// waiting for the disk, which serves more readers at once; a long one that did not is only
// a large folder, or a thread the processors were busy with.
bool ReadFromDisk() {
  thread_local long blocksRead = 0;
  rusage usage;
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return false;
  return std::exchange(blocksRead, usage.ru_inblock) != usage.ru_inblock;
}

}  // namespace

void SetReadAhead(bool on) {
  readAheadOn = on;
}

bool ReadAheadOn() {
  return readAheadOn;
}

std::uint64_t ListingsReadAhead() {
  return served;
}

std::unique_ptr<ReadAhead> ReadAhead::Start(int rootFd, int depthLimit, Answers answers) {
  if (!readAheadOn) return nullptr;
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return nullptr;
  // A quarter of what is left above the first 64, so the pass and the program keep plenty.
  // Each worker holds up to two descriptors besides those of the queue, and the root one.
  const rlim_t spare = limit.rlim_cur > 64 ? (limit.rlim_cur - 64) / 4 : 0;
  constexpr rlim_t kWorkersNeed = 2 * kWorkers + 1;
  if (spare < kWorkersNeed + 4) return nullptr;
  const int descriptors = static_cast<int>(std::min<rlim_t>(spare - kWorkersNeed, kMaxDescriptors));
  auto readAhead = std::make_unique<ReadAhead>(rootFd, depthLimit, answers, descriptors);
  if (readAhead->workers_.empty()) return nullptr;
  return readAhead;
}

ReadAhead::ReadAhead(int rootFd, int depthLimit, Answers answers, int descriptors)
    : depthLimit_(depthLimit), answers_(answers), descriptors_(descriptors) {
  returned_.reserve(kSpareFolders);
  spare_.reserve(kSpareFolders);
  root_.reset(openat(rootFd, ".", kFlags));
  Item item;
  item.fd.reset(openat(rootFd, ".", kFlags));
  bool mountRoot;
  if (!root_ || !item.fd || !Inspect(item.fd.get(), item.id, mountRoot)) return;
  ReadFromDisk();  // on the pass's thread: only what it reads from now on counts
  open_ = 1;
  queued_[item.id] = item.key;
  queue_.emplace(item.key, std::move(item));
  try {
    for (int i = 0; i < kFirstWorkers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers read ahead less; none, and Start gives up.
  }
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    stopping_ = true;
  }
  work_.notify_all();
  filed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::unique_ptr<ReadFolder> ReadAhead::Take(const Identity& id, const Identity& parent) {
  std::unique_lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  while (!returned_.empty()) {
    if (spare_.size() < kSpareFolders) spare_.push_back(std::move(returned_.back()));
    returned_.pop_back();
  }
  auto settled = [&](const Identity& folder) {
    return reading_.count(folder) == 0 && queued_.count(folder) == 0;
  };
  // While the parent is being read, the folder may be about to be queued. One queued is next
  // in the walk: what comes before it is passed by, and rather than wait for a worker to come
  // free the pass reads it now. While a worker reads the folder, the pass reads the next one
  // queued rather than sleep. While the workers are held by the byte limit the pass reads
  // what it meets itself.
  auto waited = Clock::duration::zero();
  auto wait = [&](const Identity& folder) {
    auto ready = [&] { return stop_ || bytes_ >= kMaxBytes || settled(folder); };
    while (!ready() && !queue_.empty()) ReadAndFile(queue_.begin(), lock);
    if (ready()) return;
    const Clock::time_point start = Clock::now();
    filed_.wait(lock, ready);
    waited += Clock::now() - start;
  };
  // Mostly the folder is ready already, and then there is nothing to wait for.
  auto it = ready_.find(id);
  if (it == ready_.end()) {
    wait(parent);
    if (auto q = queued_.find(id); q != queued_.end() && !stop_) {
      passed_ = q->second;
      DropBefore(passed_);
      ReadAndFile(queue_.find(passed_), lock);
    }
    wait(id);
    it = ready_.find(id);
  }
  if ((waited > kLongWait || slow_) && !stop_ && static_cast<int>(workers_.size()) < kWorkers) {
    slow_ = false;
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // As many workers as there are.
    }
  }
  if (it == ready_.end()) return nullptr;
  std::unique_ptr<ReadFolder> folder = std::move(it->second);
  ready_.erase(it);
  readyInOrder_.erase(folder->key);
  FreeRoom(folder->bytes);
  DropBefore(folder->key);
  // The key goes with the listing no further: the pass holds a listing per level it is in,
  // and keys as long as the depth in each would grow with the depth squared.
  passed_ = std::move(folder->key);
  folder->key = {};
  ++served;
  return folder;
}

void ReadAhead::Recycle(std::unique_ptr<ReadFolder> folder) {
  if (returned_.size() >= kSpareFolders ||
      folder->names.capacity() + folder->entries.capacity() * sizeof(ReadEntry) > kSpareBytes)
    return;
  folder->names.clear();
  folder->entries.clear();
  returned_.push_back(std::move(folder));
}

ReadAhead::Item ReadAhead::Unqueue(Queued it) {
  Item item = std::move(it->second);
  queue_.erase(it);
  queued_.erase(item.id);
  pending_ -= item.bytes;
  if (item.fd) --open_;
  return item;
}

void ReadAhead::FreeRoom(std::size_t bytes) {
  const bool full = bytes_ >= kMaxBytes;
  bytes_ -= bytes;
  if (full && bytes_ < kMaxBytes) work_.notify_all();
}

void ReadAhead::DropBefore(const WalkKey& key) {
  auto end = readyInOrder_.lower_bound(key);
  for (auto it = readyInOrder_.begin(); it != end; ++it) {
    auto folder = ready_.find(it->second);
    if (folder == ready_.end()) continue;
    FreeRoom(folder->second->bytes);
    ready_.erase(folder);
  }
  readyInOrder_.erase(readyInOrder_.begin(), end);
  while (!queue_.empty() && queue_.begin()->first < key) Unqueue(queue_.begin());
}

void ReadAhead::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || (!queue_.empty() && bytes_ < kMaxBytes); });
    if (stop_) return;
    ReadAndFile(queue_.begin(), lock);
  }
}

void ReadAhead::Acquire(std::unique_lock<std::mutex>& lock) {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

void ReadAhead::ReadAndFile(Queued it, std::unique_lock<std::mutex>& lock) {
  Item item = Unqueue(it);
  ++reading_[item.id];
  std::unique_ptr<ReadFolder> spare;
  if (!spare_.empty()) {
    spare = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  const Clock::time_point start = Clock::now();
  std::unique_ptr<ReadFolder> folder;
  thread_local Found found;  // kept, with its room, from folder to folder
  try {
    folder = Read(item, found, std::move(spare));
  } catch (const std::exception&) {
    // Out of memory or threads: the pass reads this folder itself and meets it there.
  }
  item.fd.reset();
  if (!folder) Drop(found);
  const bool slow = Clock::now() - start > kLongWait && ReadFromDisk();
  Acquire(lock);
  if (folder) Queue(found, *folder);
  if (slow) slow_ = true;
  if (--reading_[item.id] == 0) reading_.erase(item.id);
  if (folder && !stop_ && !(item.key < passed_) && !item.key.empty() &&
      ready_.count(item.id) == 0) {
    try {
      const std::size_t bytes = folder->bytes;
      readyInOrder_[folder->key] = item.id;
      ready_[item.id] = std::move(folder);
      bytes_ += bytes;
    } catch (const std::bad_alloc&) {
      readyInOrder_.erase(item.key);
    }
  }
  filed_.notify_one();
}

std::unique_ptr<ReadFolder> ReadAhead::Read(const Item& item, Found& found,
                                            std::unique_ptr<ReadFolder> spare) {
  UniqueFd reopened;
  int fd = item.fd.get();
  if (fd < 0) {
    reopened = OpenBelow(root_.get(), item.path);
    Identity id;
    bool mountRoot;
    if (!reopened || !Inspect(reopened.get(), id, mountRoot) || !(id == item.id)) return nullptr;
    fd = reopened.get();
  }
  DirReader reader(fd);
  std::unique_ptr<ReadFolder> folder = spare ? std::move(spare) : std::make_unique<ReadFolder>();
  folder->key = item.key;
  std::uint32_t position = 0;
  const char* name;
  unsigned char type;
  try {
    while (reader.Read(name, type)) {
      // The pass has ended: join at once. A huge folder is left to the pass, which pumps
      // messages while it reads.
      if (stopping_ ||
          folder->names.size() + folder->entries.size() * sizeof(ReadEntry) > kMaxFolderBytes)
        return nullptr;
      if (position == 0) {
        // Room for what the first read brought, guessed from its size in bytes.
        folder->entries.reserve(reader.Buffered() / 24);
        folder->names.reserve(reader.Buffered() / 2);
      }
      ReadEntry& entry = folder->entries.emplace_back();
      entry.name = static_cast<std::uint32_t>(folder->names.size());
      entry.type = type;
      folder->names.append(name, std::strlen(name) + 1);
      if (!IsDots(name)) Answer(item, fd, position, name, entry, found);
      ++position;
      // A large folder hands on what it found so far, for other workers to read meanwhile.
      if (found.size() >= kFoundBatch) {
        std::unique_lock lock(mutex_, std::defer_lock);
        Acquire(lock);
        Queue(found, *folder);
      }
    }
  } catch (const std::system_error&) {
    return nullptr;  // the pass reads it itself and meets the error there
  }
  folder->bytes = sizeof(ReadFolder) + folder->names.capacity() +
                  folder->entries.capacity() * sizeof(ReadEntry) +
                  folder->key.capacity() * sizeof(std::uint32_t);
  return folder;
}

void ReadAhead::Answer(const Item& item, int fd, std::uint32_t position, const char* name,
                       ReadEntry& entry, Found& found) {
  const bool deeper = depthLimit_ == 0 || item.depth + 1 < depthLimit_;
  if (answers_ == Answers::kKinds && entry.type != DT_UNKNOWN) {
    // What the listing types is the answer; a folder is opened only to be read ahead.
    entry.found = true;
    entry.isDirectory = entry.type == DT_DIR;
    if (entry.isDirectory && deeper)
      Find(item, position, name, UniqueFd(openat(fd, name, kFlags)), found);
    return;
  }
  if (entry.type == DT_DIR) {
    UniqueFd child(openat(fd, name, kFlags));
    if (child) {
      entry.found = entry.isDirectory = true;
      if (deeper) Find(item, position, name, std::move(child), found);
      return;
    }
  }
  struct statx st;
  if (statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &st) == 0) {
    entry.found = true;
    entry.isDirectory = S_ISDIR(st.stx_mode);
    entry.size = entry.isDirectory ? 0 : st.stx_size;
    // A folder the listing did not type (some file systems type nothing).
    if (entry.isDirectory && entry.type == DT_UNKNOWN && deeper)
      Find(item, position, name, UniqueFd(openat(fd, name, kFlags)), found);
  }
}

void ReadAhead::Find(const Item& parent, std::uint32_t position, const char* name, UniqueFd child,
                     Found& found) {
  Identity id;
  bool mountRoot = true;
  if (!child || !Inspect(child.get(), id, mountRoot) || mountRoot) return;
  Item& item = found.emplace_back();
  item.key.reserve(parent.key.size() + 1);
  item.key = parent.key;
  item.key.push_back(position);
  const std::size_t length = std::strlen(name);
  item.path.reserve(parent.path.size() + 1 + length);
  item.path = parent.path;
  if (!item.path.empty()) item.path.push_back('/');
  item.path.append(name, length);
  item.depth = parent.depth + 1;
  item.id = id;
  // The item, its key held twice and the nodes of the two maps.
  item.bytes =
      sizeof(Item) + 2 * item.key.capacity() * sizeof(std::uint32_t) + item.path.capacity() + 128;
  // With no descriptor to spare it waits closed.
  if (open_.fetch_add(1) < descriptors_)
    item.fd = std::move(child);
  else
    --open_;
}

void ReadAhead::Queue(Found& found, ReadFolder& folder) {
  bool any = false;
  for (Item& item : found) {
    const Identity id = item.id;
    const std::uint32_t position = item.key.back();
    if (stop_ || item.key < passed_ || queued_.count(id) || pending_ + item.bytes > kMaxPending)
      continue;
    try {
      queued_[id] = item.key;
    } catch (const std::bad_alloc&) {
      continue;
    }
    const std::size_t bytes = item.bytes;
    try {
      queue_.emplace(item.key, std::move(item));
    } catch (const std::bad_alloc&) {
      queued_.erase(id);
      continue;
    }
    pending_ += bytes;
    folder.entries[position].queued = true;
    folder.entries[position].folder = id;
    any = true;
  }
  Drop(found);
  if (any) work_.notify_all();
}

void ReadAhead::Drop(Found& found) {
  for (Item& item : found)
    if (item.fd) --open_;
  found.clear();
}

}  // namespace platform
