// The read-ahead's workers. Each takes the queued folder earliest in the walk, lists it whole,
// opens each entry the listing types as a folder (O_NOFOLLOW | O_DIRECTORY, relative to its
// parent, as the pass would) and queries the others without following links. A folder that
// opened is queued in turn while descriptors are to spare, unless it is the root of a mount
// (where a bind-mount loop or a pseudo file system may start: the pass decides those itself).
// The finished listing waits, keyed by the folder's device and inode, until the pass opens
// that folder and takes it, or passes it by.
#include "os/posix/ReadAhead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace platform {

namespace {

constexpr int kWorkers = 4;
constexpr int kMaxDescriptors = 32;
constexpr std::size_t kMaxBytes = 16 << 20;
constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

std::atomic<bool> readAheadOn{true};
std::atomic<std::uint64_t> served{0};

// Later in the walk comes first out of the heap's top last.
bool LaterInWalk(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  return a > b;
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

std::unique_ptr<ReadAhead> ReadAhead::Start(int rootFd, int depthLimit) {
  if (!readAheadOn) return nullptr;
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return nullptr;
  // A quarter of what is left above the first 64, so the pass and the program keep plenty.
  const rlim_t spare = limit.rlim_cur > 64 ? (limit.rlim_cur - 64) / 4 : 0;
  const int descriptors = static_cast<int>(std::min<rlim_t>(spare, kMaxDescriptors));
  if (descriptors < 4) return nullptr;
  return std::make_unique<ReadAhead>(rootFd, depthLimit, descriptors);
}

ReadAhead::ReadAhead(int rootFd, int depthLimit, int descriptors)
    : depthLimit_(depthLimit), descriptors_(descriptors) {
  // A descriptor of its own: the pass reads the root through the other one.
  const int fd = openat(rootFd, ".", kFlags);
  Identity id;
  bool mountRoot;
  if (fd < 0) return;
  if (!Inspect(fd, id, mountRoot)) {
    close(fd);
    return;
  }
  queue_.push_back({{}, fd, 0, id});
  open_ = 1;
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  for (const Item& item : queue_) close(item.fd);
}

std::unique_ptr<ReadFolder> ReadAhead::Take(const Identity& id, const Identity& parent) {
  std::unique_lock lock(mutex_);
  auto queued = [&](const Identity& folder) {
    return std::find_if(queue_.begin(), queue_.end(),
                        [&](const Item& i) { return i.id == folder; });
  };
  auto settled = [&](const Identity& folder) {
    return reading_.count(folder) == 0 && queued(folder) == queue_.end();
  };
  // While the parent is being read, the folder may be about to be queued. A folder queued is
  // next in the walk: what comes before it is passed by, and the workers take it next. While
  // they are held by the byte limit the pass reads it itself.
  changed_.wait(lock, [&] { return stop_ || bytes_ >= kMaxBytes || settled(parent); });
  if (auto it = queued(id); it != queue_.end()) {
    DropBefore(it->key);
    passed_ = it->key;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return stop_ || bytes_ >= kMaxBytes || settled(id); });
  auto it = ready_.find(id);
  if (it == ready_.end()) return nullptr;
  std::unique_ptr<ReadFolder> folder = std::move(it->second);
  ready_.erase(it);
  readyInOrder_.erase(folder->key);
  bytes_ -= folder->bytes;
  DropBefore(folder->key);
  // The key goes with the listing no further: the pass holds a listing per level it is in,
  // and keys as long as the depth in each would grow with the depth squared.
  passed_ = std::move(folder->key);
  folder->key = {};
  ++served;
  lock.unlock();
  changed_.notify_all();
  return folder;
}

void ReadAhead::DropBefore(const std::vector<std::uint32_t>& key) {
  auto end = readyInOrder_.lower_bound(key);
  for (auto it = readyInOrder_.begin(); it != end; ++it) {
    auto folder = ready_.find(it->second);
    if (folder == ready_.end()) continue;
    bytes_ -= folder->second->bytes;
    ready_.erase(folder);
  }
  readyInOrder_.erase(readyInOrder_.begin(), end);
}

void ReadAhead::Work() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || (!queue_.empty() && bytes_ < kMaxBytes); });
      if (stop_) return;
      std::pop_heap(queue_.begin(), queue_.end(),
                    [](const Item& a, const Item& b) { return LaterInWalk(a.key, b.key); });
      item = std::move(queue_.back());
      queue_.pop_back();
      if (item.key < passed_) {  // the pass has gone by
        close(item.fd);
        --open_;
        continue;
      }
      ++reading_[item.id];
    }
    std::unique_ptr<ReadFolder> folder = Read(item);
    close(item.fd);
    {
      std::lock_guard lock(mutex_);
      --open_;
      if (--reading_[item.id] == 0) reading_.erase(item.id);
      if (folder && !stop_ && !(item.key < passed_) && !item.key.empty() &&
          ready_.count(item.id) == 0) {
        bytes_ += folder->bytes;
        readyInOrder_[folder->key] = item.id;
        ready_[item.id] = std::move(folder);
      }
    }
    changed_.notify_all();
  }
}

std::unique_ptr<ReadFolder> ReadAhead::Read(const Item& item) {
  auto folder = std::make_unique<ReadFolder>();
  folder->key = item.key;
  DIR* dir = fdopendir(dup(item.fd));
  if (!dir) return nullptr;
  std::uint32_t position = 0;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (stopping_) break;  // the pass has ended: join at once, even in a huge folder
    ReadEntry entry;
    entry.name = e->d_name;
    entry.type = e->d_type;
    const bool dots = entry.name[0] == '.' &&
                      (entry.name[1] == '\0' || (entry.name[1] == '.' && entry.name.size() == 2));
    if (!dots && e->d_type == DT_DIR) {
      const int child = openat(item.fd, e->d_name, kFlags);
      if (child >= 0) {
        entry.found = entry.isDirectory = true;
        Identity id;
        bool mountRoot = true;
        const bool deeper = depthLimit_ == 0 || item.depth + 1 < depthLimit_;
        std::unique_lock lock(mutex_);
        if (deeper && open_ < descriptors_ && !stop_ && Inspect(child, id, mountRoot) &&
            !mountRoot) {
          std::vector<std::uint32_t> key = item.key;
          key.push_back(position);
          queue_.push_back({std::move(key), child, item.depth + 1, id});
          std::push_heap(queue_.begin(), queue_.end(),
                         [](const Item& a, const Item& b) { return LaterInWalk(a.key, b.key); });
          ++open_;
          lock.unlock();
          changed_.notify_one();
        } else {
          lock.unlock();
          close(child);
        }
      }
    }
    if (!dots && !entry.found) {
      struct stat st;
      if (fstatat(item.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.found = true;
        entry.isDirectory = S_ISDIR(st.st_mode);
        entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
      }
    }
    folder->bytes += sizeof(ReadEntry) + entry.name.capacity();
    folder->entries.push_back(std::move(entry));
    ++position;
    errno = 0;
  }
  const bool failed = errno != 0;
  closedir(dir);
  if (failed) return nullptr;  // the pass reads it itself and meets the error there
  folder->bytes += folder->key.size() * sizeof(std::uint32_t);
  return folder;
}

}  // namespace platform
