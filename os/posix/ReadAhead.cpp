// The read-ahead's workers (who owns what: ReadAhead.h). Each takes the queued folder
// earliest in the walk, lists it whole and answers each entry's query as the pass would: an
// entry the listing types as a folder is opened (O_NOFOLLOW | O_DIRECTORY, relative to its
// parent), anything else is queried without following links; for a pass that needs kinds
// only, what the listing types is taken as it is. A folder that opened is queued in turn (a
// few at a time, under one lock), unless it is the root of a mount (where a bind-mount loop
// or a pseudo file system may start: the pass decides those itself). While descriptors are
// to spare it waits open; otherwise it waits closed and is opened again by its path below the
// root, refusing links and mount crossings, and read only if it is the same folder.
// The finished listing waits, filed by its place, until the pass takes it through the entry
// it was found at, or passes it by. The root's listing the pass reads itself, through the
// same steps, so that what lies below is read ahead from the start.
#include "os/posix/ReadAhead.h"

#include "os/Waiting.h"
#include "os/posix/DirReader.h"
#include "os/posix/PseudoFileSystems.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

// Workers at the start, and at most. With a warm cache two keep the processors busy (a pass
// that waits pumping reads nothing itself), and more would only contend with them; each time
// a long read had to wait for the disk, or the pass waited long for a folder, one more joins.
constexpr int kFirstWorkers = 2;
constexpr int kWorkers = 8;
constexpr std::chrono::microseconds kLongWait{2000};
// How long a pass that waits pumping waits for a queued folder no worker is free to begin
// before one more joins.
constexpr std::chrono::milliseconds kHeldWait{50};
constexpr int kMaxDescriptors = 32;
// A worker reading a large folder queues what it found every so many sub-folders.
constexpr std::size_t kFoundBatch = 16;
// A pass that waits pumping, once its folder is ready, sleeps on until this many listings are
// filed, or the wait has lasted kRunWait (it looks at least every few milliseconds): every
// wake costs it the processor, and it takes a run of ready listings faster than the workers
// fill them. A slow disk holds it no longer than that.
constexpr std::uint64_t kRun = 32;
constexpr std::chrono::milliseconds kRunWait{1};
// Tries for the lock before sleeping on it: the pass and two workers share two processors,
// so the holder is often running on the other one and lets go within a few microseconds.
constexpr int kSpins = 200;
// Listings given back for reuse: how many, and how large each may be.
constexpr std::size_t kSpareFolders = 16;
constexpr std::size_t kSpareBytes = 16 << 10;
constexpr std::size_t kMaxBytes = 4 << 20;        // in listings ready for the pass or filled
constexpr std::size_t kMaxFolderBytes = 2 << 20;  // one listing larger is left to the pass
constexpr std::size_t kMaxPending = 2 << 20;      // in folders queued
constexpr std::size_t kMappedBytes = 64 << 10;    // a listing's block this large is mapped
// Room charged as a worker begins a folder, under the lock it holds then: a small folder's
// listing fits, and its read takes the lock again only to file it.
constexpr std::size_t kFirstRoom = 4 << 10;
constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

using Clock = std::chrono::steady_clock;

std::atomic<bool> readAheadOn{true};
std::atomic<std::uint64_t> served{0};
// The kernel has no openat2: a folder that waits closed cannot be opened again safely.
std::atomic<bool> noOpenat2{false};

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

// Opens the folder at `place` below `root` again, by the names that lead to it. No link is
// followed and no mount crossed on the way, so it is a folder that was found there or nothing.
UniqueFd OpenBelow(int root, const Place& place) {
  if (noOpenat2) return UniqueFd();
  std::vector<const Place*> up;
  for (const Place* p = &place; p->parent; p = p->parent.get()) up.push_back(p);
  std::string path;
  for (auto it = up.rbegin(); it != up.rend(); ++it) {
    if (!path.empty()) path.push_back('/');
    path += (*it)->name;
  }
  open_how how{};
  how.flags = kFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  const long fd = syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) noOpenat2 = true;
  return UniqueFd(static_cast<int>(fd));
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

// What a listing with room for `entries` entries and `names` bytes of names allocates.
std::size_t Allocated(std::size_t entries, std::size_t names) {
  return sizeof(ReadFolder) + names + 1 + entries * sizeof(ReadEntry);
}

}  // namespace

void* AllocateListing(std::size_t bytes) {
  if (bytes < kMappedBytes) return ::operator new(bytes);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void FreeListing(void* block, std::size_t bytes) {
  if (bytes < kMappedBytes)
    ::operator delete(block);
  else
    munmap(block, bytes);
}

Place::~Place() {
  // Each parent only this place held goes with it, one after the other rather than nested,
  // so that a chain of any depth frees on any stack.
  PlacePtr up = std::move(parent);
  while (up && up.use_count() == 1) up = std::move(up->parent);
}

PlacePtr Place::Below(PlacePtr parent, std::uint32_t position, std::uint64_t serial,
                      const char* name) {
  auto place = std::make_shared<Place>();
  place->depth = parent->depth + 1;
  place->position = position;
  place->serial = serial;
  place->name = name;
  // Skew-binary jumps: two equal steps up make one twice as long.
  const Place* up = parent->jump;
  place->jump = up && up->jump && parent->depth - up->depth == up->depth - up->jump->depth
                    ? up->jump
                    : parent.get();
  place->parent = std::move(parent);
  return place;
}

bool Before(const Place& a, const Place& b) {
  // Each place's jump leads to an ancestor at a depth that depends on its own depth only
  // (skew-binary steps), so two places at one depth jump in step.
  auto lift = [](const Place* p, std::uint32_t depth) {
    while (p->depth > depth) p = p->jump->depth >= depth ? p->jump : p->parent.get();
    return p;
  };
  const Place* x = lift(&a, b.depth);
  const Place* y = lift(&b, a.depth);
  if (x == y) return a.depth < b.depth;
  while (x->parent != y->parent) {
    if (x->jump != y->jump) {
      x = x->jump;
      y = y->jump;
    } else {
      x = x->parent.get();
      y = y->parent.get();
    }
  }
  if (x->position != y->position) return x->position < y->position;
  return x->serial < y->serial;
}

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
  if (!root_) return;
  ReadFromDisk();  // on the pass's thread: only what it reads from now on counts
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

std::unique_ptr<ReadFolder> ReadAhead::ReadRoot(int rootFd, DirReader& reader) {
  auto folder = std::make_unique<ReadFolder>();
  bool mountRoot;
  if (!Inspect(rootFd, folder->id, mountRoot)) return nullptr;
  folder->place = std::make_shared<Place>();
  Room room{false, false, folder->place.get()};
  Found found;
  const Outcome outcome = Read(folder->place, rootFd, reader, *folder, room, found);
  folder->complete = outcome == Outcome::kRead;
  std::unique_lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  Queue(found, *folder);
  return folder;
}

std::unique_ptr<ReadFolder> ReadAhead::Take(const PlacePtr& place, const WaitHooks* hooks,
                                            const std::string& path, bool& givenUp) {
  std::unique_lock lock(mutex_, std::defer_lock);
  Acquire(lock);
  HandOverReturned();
  PassUpTo(place);
  Clock::duration waited = Clock::duration::zero();
  std::unique_ptr<ReadFolder> folder = AwaitOrRead(place, lock, waited, hooks, path, givenUp);
  if (adopt_ == place.get()) adopt_ = nullptr;
  // A pass that waits pumping reads nothing itself: its waits are the workers' pace, not the
  // disk's, which the workers' own reads tell.
  AddWorkerIfSlow(hooks ? Clock::duration::zero() : waited);
  if (folder) ++served;
  return folder;
}

void ReadAhead::HandOverReturned() {
  while (!returned_.empty()) {
    if (spare_.size() < kSpareFolders) spare_.push_back(std::move(returned_.back()));
    returned_.pop_back();
  }
}

std::unique_ptr<ReadFolder> ReadAhead::TakeReady(const Place& place) {
  auto it = ready_.find(&place);
  if (it == ready_.end()) return nullptr;
  std::unique_ptr<ReadFolder> folder = std::move(it->second);
  ready_.erase(it);
  FreeRoom(std::exchange(folder->bytes, 0));
  return folder;
}

std::unique_ptr<ReadFolder> ReadAhead::AwaitOrRead(const PlacePtr& place,
                                                   std::unique_lock<std::mutex>& lock,
                                                   Clock::duration& waited, const WaitHooks* hooks,
                                                   const std::string& path, bool& givenUp) {
  for (;;) {
    // Mostly the folder is ready already, and then there is nothing to wait for.
    if (auto folder = TakeReady(*place)) return folder;
    const auto queued = queue_.find(place.get());
    // Queued and no worker has begun it: a thread that may block reads it now rather than
    // wait for a worker.
    if (queued != queue_.end() && !hooks) {
      Item item = Unqueue(queued);
      Room room{false, false, place.get()};
      std::unique_ptr<ReadFolder> folder;
      if (ReadItem(item, room, folder, lock) != Outcome::kRead) return nullptr;
      return folder;
    }
    if (stop_ || (queued == queue_.end() && reading_.count(place.get()) == 0)) return nullptr;
    if (adopt_ != place.get()) {
      // A worker reads it, or will: that read is now the pass's own, which the bound does not
      // hold (a worker waiting for room waits for the pass, which waits for it).
      adopt_ = place.get();
      work_.notify_all();
    }
    if (hooks) {
      // The folder is queued and every worker is busy (a slow disk may hold them all): once
      // the wait is long, one more worker joins, and the wait goes on. On a warm disk a worker
      // is free for it well before.
      auto unbegun = [&] {
        return idle_ == 0 && queue_.count(place.get()) > 0 &&
               static_cast<int>(workers_.size()) < kWorkers;
      };
      const Clock::time_point start = Clock::now();
      runFrom_ = filedCount_;
      const bool answered = WaitFor(
          lock, filed_,
          [&] {
            return stop_ ||
                   (ready_.count(place.get()) > 0 &&
                    (RunFiled() || Clock::now() - start > kRunWait)) ||
                   (queue_.count(place.get()) == 0 && reading_.count(place.get()) == 0) ||
                   (unbegun() && Clock::now() - start > kHeldWait);
          },
          hooks, path);
      waited += Clock::now() - start;
      if (!answered) {
        givenUp = true;
        return nullptr;
      }
      if (unbegun() && Clock::now() - start > kHeldWait) AddWorker();
      continue;
    }
    if (WorkersGoOn()) {
      // The pass reads the next folder queued rather than sleep.
      ReadAndFile(lock, false);
      continue;
    }
    const Clock::time_point start = Clock::now();
    filed_.wait(lock);
    waited += Clock::now() - start;
  }
}

bool ReadAhead::WorkersGoOn() const {
  return !queue_.empty() && !full_ && stalled_.empty() && bytes_ < kMaxBytes;
}

bool ReadAhead::RunFiled() const {
  return filedCount_ - runFrom_ >= kRun || !WorkersGoOn();
}

void ReadAhead::PassUpTo(const PlacePtr& place) {
  passed_ = place;
  DropBefore(*place);
  if (!stalled_.empty()) work_.notify_all();  // a worker waiting for room may be passed by
}

void ReadAhead::AddWorkerIfSlow(Clock::duration waited) {
  if ((waited > kLongWait || slow_) && !stop_) {
    slow_ = false;
    AddWorker();
  }
}

void ReadAhead::AddWorker() {
  if (static_cast<int>(workers_.size()) >= kWorkers) return;
  try {
    workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // As many workers as there are.
  }
}

void ReadAhead::Recycle(std::unique_ptr<ReadFolder> folder) {
  if (returned_.size() >= kSpareFolders ||
      folder->names.capacity() + folder->entries.capacity() * sizeof(ReadEntry) > kSpareBytes)
    return;
  folder->place.reset();
  folder->names.clear();
  folder->entries.clear();
  folder->complete = true;
  returned_.push_back(std::move(folder));
}

ReadAhead::Item ReadAhead::Unqueue(Queued::iterator it) {
  Item item = std::move(it->second);
  queue_.erase(it);
  pending_ -= item.bytes;
  if (item.fd) --open_;
  return item;
}

void ReadAhead::FreeRoom(std::size_t bytes) {
  if (bytes == 0) return;
  const bool held = full_ || bytes_ >= kMaxBytes || !stalled_.empty();
  bytes_ -= bytes;
  full_ = false;
  if (held) work_.notify_all();
}

void ReadAhead::DropBefore(const Place& place) {
  while (!ready_.empty() && Before(*ready_.begin()->first, place)) {
    FreeRoom(ready_.begin()->second->bytes);
    ready_.erase(ready_.begin());
  }
  while (!queue_.empty() && Before(*queue_.begin()->first, place)) {
    Item item = Unqueue(queue_.begin());
    // Closed by a worker: the pass's thread makes no call the disk can block.
    if (item.fd) {
      try {
        closing_.push_back(std::move(item.fd));
        work_.notify_one();
      } catch (const std::bad_alloc&) {
        // Closed with the item, here.
      }
    }
  }
}

void ReadAhead::Work() {
  std::unique_lock lock(mutex_);
  // A folder a worker may begin: any, while there is room; else the one the pass waits for.
  auto mayBegin = [&] {
    return WorkersGoOn() || (!queue_.empty() && adopt_ == queue_.begin()->first);
  };
  for (;;) {
    ++idle_;
    work_.wait(lock, [&] { return stop_ || !closing_.empty() || mayBegin(); });
    --idle_;
    if (!closing_.empty()) {
      std::vector<UniqueFd> closing = std::move(closing_);
      closing_.clear();
      lock.unlock();
      closing.clear();
      lock.lock();
    }
    if (stop_) return;
    if (mayBegin()) ReadAndFile(lock, true);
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

void ReadAhead::ReadAndFile(std::unique_lock<std::mutex>& lock, bool mayWait) {
  Item item = Unqueue(queue_.begin());
  const Place* read = item.place.get();
  Room room{true, mayWait, read};
  if (bytes_ + kFirstRoom <= kMaxBytes) {
    bytes_ += kFirstRoom;
    room.bytes = kFirstRoom;
  }
  std::unique_ptr<ReadFolder> folder;
  const Outcome outcome = ReadItem(item, room, folder, lock);
  const bool wanted = !stop_ && !Passed(*item.place);
  std::size_t charged = room.counted ? room.bytes : 0;
  if (outcome == Outcome::kRead && wanted) {
    try {
      // A ready listing holds the room it takes, not what was charged ahead of it.
      const std::size_t kept = std::min(charged, room.used);
      FreeRoom(charged - kept);
      charged = kept;
      folder->bytes = charged;
      ready_.emplace(item.place.get(), std::move(folder));
      ++filedCount_;
      charged = 0;
    } catch (const std::bad_alloc&) {
      // Left to the pass.
    }
  }
  FreeRoom(charged);
  if (outcome == Outcome::kNoRoom && wanted) {
    // Back in the queue, for the pass to read itself or for a worker once the pass has made
    // room; until then no worker begins another.
    try {
      const std::size_t bytes = item.bytes;
      const bool open = static_cast<bool>(item.fd);
      const Place* place = item.place.get();
      queue_.emplace(place, std::move(item));
      pending_ += bytes;
      if (open) ++open_;
      full_ = true;
    } catch (const std::bad_alloc&) {
      // Left to the pass.
    }
  }
  // The pass waits for adopt_: its failure wakes it, its listing once a run is filed behind
  // it, or the workers can go no further.
  if (adopt_ && (ready_.count(adopt_) > 0 ? RunFiled() : read == adopt_)) filed_.notify_one();
}

ReadAhead::Outcome ReadAhead::ReadItem(Item& item, Room& room, std::unique_ptr<ReadFolder>& folder,
                                       std::unique_lock<std::mutex>& lock) {
  reading_.insert(item.place.get());
  std::unique_ptr<ReadFolder> spare;
  if (!spare_.empty()) {
    spare = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  const Clock::time_point start = Clock::now();
  thread_local Found found;  // kept, with its room, from folder to folder
  Outcome outcome = Outcome::kFailed;
  try {
    UniqueFd reopened;
    int fd = item.fd.get();
    if (fd < 0) {
      reopened = OpenBelow(root_.get(), *item.place);
      Identity id;
      bool mountRoot;
      if (reopened && Inspect(reopened.get(), id, mountRoot) && id == item.id) fd = reopened.get();
    }
    if (fd >= 0) {
      folder = spare ? std::move(spare) : std::make_unique<ReadFolder>();
      folder->place = item.place;
      folder->id = item.id;
      DirReader reader(fd);
      outcome = Read(item.place, fd, reader, *folder, room, found);
    }
  } catch (const std::exception&) {
    // Out of memory or threads: the pass reads this folder itself and meets it there.
    outcome = Outcome::kFailed;
  }
  // A folder put back for want of room is read again from its start.
  if (outcome != Outcome::kNoRoom || (item.fd && lseek(item.fd.get(), 0, SEEK_SET) != 0))
    item.fd.reset();
  if (outcome != Outcome::kRead) {
    Drop(found);
    folder.reset();
  }
  const bool slow = Clock::now() - start > kLongWait && ReadFromDisk();
  Acquire(lock);
  if (outcome == Outcome::kRead) Queue(found, *folder);
  if (slow) slow_ = true;
  reading_.erase(item.place.get());
  return outcome;
}

ReadAhead::Outcome ReadAhead::Read(const PlacePtr& place, int fd, DirReader& reader,
                                   ReadFolder& folder, Room& room, Found& found) {
  std::uint32_t position = 0;
  const char* name;
  unsigned char type;
  try {
    bool more = reader.Read(name, type);
    while (more) {
      // The pass has ended: join at once.
      if (stopping_) return Outcome::kStopped;
      const std::size_t length = std::strlen(name) + 1;
      // A worker leaves a folder larger than its share to the pass, which pumps messages
      // while it reads, or one there is no room for to later; the pass's own read stops
      // after this entry and the pass reads on itself.
      const Outcome grown = Grow(folder, length, position == 0 ? reader.Buffered() : 0, room);
      if (grown != Outcome::kRead && room.counted) return grown;
      ReadEntry& entry = folder.entries.emplace_back();
      entry.name = static_cast<std::uint32_t>(folder.names.size());
      entry.type = type;
      folder.names.append(name, length);
      if (!IsDots(name)) Answer(place, folder.id.dev, fd, position, name, entry, found);
      ++position;
      // A large folder hands on what it found so far, for other workers to read meanwhile.
      if (found.size() >= kFoundBatch) {
        std::unique_lock lock(mutex_, std::defer_lock);
        Acquire(lock);
        Queue(found, folder);
      }
      if (grown != Outcome::kRead) return grown;
      more = reader.Read(name, type);
    }
  } catch (const std::system_error&) {
    return Outcome::kFailed;  // the pass reads it itself and meets the error there
  }
  return Outcome::kRead;
}

ReadAhead::Outcome ReadAhead::Grow(ReadFolder& folder, std::size_t length, std::size_t hint,
                                   Room& room) {
  const std::size_t needEntries = folder.entries.size() + 1;
  const std::size_t needNames = folder.names.size() + length;
  std::size_t entries = folder.entries.capacity();
  std::size_t names = folder.names.capacity();
  // What this entry needs at least; a listing larger than its bound is left to the pass.
  const std::size_t least = Allocated(std::max(entries, needEntries), std::max(names, needNames));
  if (least > kMaxFolderBytes) return Outcome::kTooLarge;
  // Room for what the first read brought, guessed from its size in bytes, then doubling, but
  // near the bound by no more than half of what is left.
  const std::size_t left = (kMaxFolderBytes - least) / 2;
  if (needEntries > entries)
    entries = std::min(std::max({2 * entries, hint / 24, std::size_t{8}, needEntries}),
                       needEntries + left / sizeof(ReadEntry));
  if (needNames > names)
    names =
        std::min(std::max({2 * names, hint / 2, std::size_t{128}, needNames}), needNames + left);
  const std::size_t bytes = Allocated(entries, names);
  if (bytes > room.bytes) {
    if (room.counted) {
      std::unique_lock lock(mutex_, std::defer_lock);
      Acquire(lock);
      if (const Outcome charged = Charge(bytes - room.bytes, room, lock); charged != Outcome::kRead)
        return charged;
    }
    room.bytes = bytes;
  }
  room.used = bytes;
  folder.entries.reserve(entries);
  folder.names.reserve(names);
  return Outcome::kRead;
}

ReadAhead::Outcome ReadAhead::Charge(std::size_t bytes, Room& room,
                                     std::unique_lock<std::mutex>& lock) {
  auto adopted = [&] { return adopt_ == room.place; };
  if (!adopted() && bytes_ + bytes > kMaxBytes) {
    if (!room.mayWait) return Outcome::kNoRoom;
    stalled_.insert(room.place);
    filed_.notify_one();  // the pass may be waiting for this folder
    work_.wait(lock, [&] {
      return stop_ || adopted() || Passed(*room.place) || bytes_ + bytes <= kMaxBytes;
    });
    stalled_.erase(room.place);
    if (stop_) return Outcome::kStopped;
    if (!adopted() && bytes_ + bytes > kMaxBytes) return Outcome::kNoRoom;
  }
  if (adopted()) {
    // The pass waits for this folder: its listing is the pass's, outside the bound.
    FreeRoom(room.bytes);
    room.counted = false;
    return Outcome::kRead;
  }
  bytes_ += bytes;
  return Outcome::kRead;
}

void ReadAhead::Answer(const PlacePtr& place, dev_t dev, int fd, std::uint32_t position,
                       const char* name, ReadEntry& entry, Found& found) {
  const bool deeper = depthLimit_ == 0 || static_cast<int>(place->depth) + 1 < depthLimit_;
  if (answers_ == Answers::kKinds && entry.type != DT_UNKNOWN) {
    // What the listing types is the answer; a folder is opened only to be read ahead.
    entry.found = true;
    entry.isDirectory = entry.type == DT_DIR;
    if (entry.isDirectory && deeper)
      Find(place, dev, position, name, UniqueFd(openat(fd, name, kFlags)), found);
    return;
  }
  if (entry.type == DT_DIR) {
    UniqueFd child(openat(fd, name, kFlags));
    if (child) {
      entry.found = entry.isDirectory = true;
      if (deeper) Find(place, dev, position, name, std::move(child), found);
      return;
    }
  }
  struct statx st;
  if (statx(fd, name, AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_SIZE | STATX_NLINK | STATX_INO | STATX_BLOCKS, &st) == 0) {
    entry.found = true;
    entry.isDirectory = S_ISDIR(st.stx_mode);
    entry.size = entry.isDirectory ? 0 : st.stx_size;
    if (!entry.isDirectory && (st.stx_mask & STATX_BLOCKS)) entry.allocated = st.stx_blocks * 512;
    if (!entry.isDirectory && st.stx_nlink > 1) {
      entry.links = st.stx_nlink;
      entry.inode = st.stx_ino;
    }
    // A folder the listing did not type (some file systems type nothing).
    if (entry.isDirectory && entry.type == DT_UNKNOWN && deeper)
      Find(place, dev, position, name, UniqueFd(openat(fd, name, kFlags)), found);
  }
}

void ReadAhead::Find(const PlacePtr& parent, dev_t dev, std::uint32_t position, const char* name,
                     UniqueFd child, Found& found) {
  Identity id;
  bool mountRoot = true;
  if (!child || !Inspect(child.get(), id, mountRoot) || mountRoot) return;
  // A change of device that is no mount root: the pass decides whether to enter it.
  struct statfs fs;
  if (id.dev != dev && (fstatfs(child.get(), &fs) != 0 ||
                        IsPseudoFileSystemMagic(static_cast<unsigned long>(fs.f_type))))
    return;
  PlacePtr place = Place::Below(parent, position, ++serial_, name);
  Item& item = found.emplace_back();
  item.place = std::move(place);
  item.id = id;
  // The item, its place and name, and the queue's node.
  item.bytes = sizeof(Item) + sizeof(Place) + item.place->name.capacity() + 96;
  // With no descriptor to spare it waits closed, if it can be opened again.
  if (open_.fetch_add(1) < descriptors_) {
    item.fd = std::move(child);
  } else {
    --open_;
    if (noOpenat2) found.pop_back();
  }
}

void ReadAhead::Queue(Found& found, ReadFolder& folder) {
  bool any = false;
  for (Item& item : found) {
    if (stop_ || Passed(*item.place) || pending_ + item.bytes > kMaxPending) continue;
    PlacePtr place = item.place;
    const std::size_t bytes = item.bytes;
    try {
      queue_.emplace(place.get(), std::move(item));
    } catch (const std::bad_alloc&) {
      continue;
    }
    pending_ += bytes;
    folder.entries[place->position].folder = std::move(place);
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
