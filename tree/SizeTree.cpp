// The size tree's nodes and the store they live in. A place is a node's number in one of the
// store's two sequences of pages (the finished one, or the pending one when kPending is set);
// a page is 4 KiB, aligned to its size, and starts with a header naming the store, so a node
// finds its store from its own address.
#include "tree/SizeTree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "os/FileSystem.h"
#include "os/Paths.h"

namespace {

constexpr std::size_t kPageBytes = 4096;
struct PageHeader {
  TreeStore* store;
  std::uint64_t unused;
};
constexpr std::size_t kHeaderBytes = sizeof(PageHeader);
constexpr std::uint32_t kSlots = (kPageBytes - kHeaderBytes) / sizeof(ObjEnt);
static_assert(sizeof(ObjEnt) == 20 && sizeof(DirEnt) == 20 && sizeof(FileEnt) == 20);

constexpr std::size_t kMaxChunkPages = 256;
// A closed folder with at least this many children has its whole pages moved, not copied: it
// may then leave up to one page's worth of places unused in the finished sequence.
constexpr std::uint32_t kMovePagesFrom = 16 * kSlots;

constexpr unsigned kNameChunkShift = 16;
constexpr std::size_t kNameChunk = std::size_t{1} << kNameChunkShift;

// Makes room for `total` elements, at least doubling the capacity when it must grow: reserve
// alone grows to the exact size asked, and a reservation made before every push would copy
// the whole vector each time (a deep tree's build went quadratic).
template <typename T>
void ReserveTotal(std::vector<T>& v, std::size_t total) {
  if (total > v.capacity()) v.reserve(std::max(total, v.capacity() * 2));
}

char* PageOf(const void* node) {
  return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(node) &
                                 ~static_cast<std::uintptr_t>(kPageBytes - 1));
}

}  // namespace

const TreeStore& ObjEnt::Store() const {
  return *reinterpret_cast<const PageHeader*>(PageOf(this))->store;
}

std::string ObjEnt::GetName() const {
  const TreeStore& store = Store();
  const char separator = platform::kPathSeparator;
  // Two walks up: the length first, then the path filled from its end.
  std::size_t length = 0;
  for (const ObjEnt* node = this;;) {
    length += std::strlen(store.Name(node->name_));
    if (node->parent_ == TreeStore::kNoFolder) break;
    if (!node->IsFile()) ++length;
    node = store.At(store.folders_[node->parent_].self);
  }
  std::string path(length, '\0');
  std::size_t end = length;
  for (const ObjEnt* node = this;;) {
    const char* name = store.Name(node->name_);
    const std::size_t size = std::strlen(name);
    if (node->parent_ != TreeStore::kNoFolder && !node->IsFile()) path[--end] = separator;
    end -= size;
    std::memcpy(path.data() + end, name, size);
    if (node->parent_ == TreeStore::kNoFolder) break;
    node = store.At(store.folders_[node->parent_].self);
  }
  return path;
}

std::string_view ObjEnt::GetLeafName() const {
  return Store().Name(name_);
}

const DirEnt* DirEnt::GetParent() const {
  if (parent_ == TreeStore::kNoFolder) return nullptr;
  const TreeStore& store = Store();
  return static_cast<const DirEnt*>(store.At(store.folders_[parent_].self));
}

const ObjEnt* DirEnt::GetEntry(std::int32_t index) const {
  const TreeStore& store = Store();
  const TreeStore::Folder& folder = store.folders_[Folder()];
  if (index < 0 || static_cast<std::uint32_t>(index) >= folder.count) return nullptr;
  return store.At(folder.first + static_cast<std::uint32_t>(index));
}

std::int32_t DirEnt::GetCount() const {
  return static_cast<std::int32_t>(Store().folders_[Folder()].count);
}

std::string DirEnt::UnreadableReason() const {
  if (!IsUnreadable()) return std::string();
  const TreeStore& store = Store();
  if (auto why = store.whys_.find(Folder()); why != store.whys_.end()) return why->second;
  // The scan noted no reason: the system is asked now.
  return platform::WhyNotReadable(GetName());
}

void DirEnt::operator delete(void* root) noexcept {
  if (!root) return;
  delete &const_cast<TreeStore&>(static_cast<DirEnt*>(root)->Store());
}

TreeStore::TreeStore(const std::string& rootPath) {
  // The root takes the first finished place and folder number 0; its children are pending.
  folders_.reserve(16);
  ReserveForPush();
  const std::uint32_t name = AddName(rootPath);
  final_.push_back(TakePage());
  finalSize_ = 1;
  folders_.push_back({kPending, 0, 0});
  ObjEnt* root = At(0);
  root->SetBytes(0);
  root->name_ = name;
  root->parent_ = kNoFolder;
  root->bits_ = 0;
}

TreeStore::~TreeStore() {
  for (void* chunk : chunks_) ::operator delete (chunk, std::align_val_t{kPageBytes});
}

ObjEnt* TreeStore::At(std::uint32_t place) const {
  const std::vector<char*>& pages = (place & kPending) ? pending_ : final_;
  place &= ~kPending;
  return reinterpret_cast<ObjEnt*>(pages[place / kSlots] + kHeaderBytes +
                                   (place % kSlots) * sizeof(ObjEnt));
}

const char* TreeStore::Name(std::uint32_t offset) const {
  return nameChunks_[offset >> kNameChunkShift] + (offset & (kNameChunk - 1));
}

std::uint32_t TreeStore::AddName(std::string_view name) {
  const std::size_t bytes = name.size() + 1;
  std::uint64_t at = nameTop_;
  const std::size_t used = at & (kNameChunk - 1);
  if (at == 0 || used == 0 || used + bytes > kNameChunk) {
    // A new block from the next chunk boundary; a name longer than a chunk takes several
    // consecutive chunk numbers, all pointing into its one block.
    at = (at + kNameChunk - 1) & ~std::uint64_t{kNameChunk - 1};
    const std::size_t chunks = (bytes + kNameChunk - 1) / kNameChunk;
    if (at + chunks * kNameChunk > (std::uint64_t{1} << 32))
      throw std::length_error("the tree's names exceed 4 GiB");
    ReserveTotal(nameChunks_, nameChunks_.size() + chunks);
    ReserveTotal(nameBlocks_, nameBlocks_.size() + 1);
    auto block = std::make_unique_for_overwrite<char[]>(chunks * kNameChunk);
    for (std::size_t i = 0; i < chunks; ++i) nameChunks_.push_back(block.get() + i * kNameChunk);
    nameBlocks_.push_back(std::move(block));
  }
  char* to = nameChunks_[at >> kNameChunkShift] + (at & (kNameChunk - 1));
  std::memcpy(to, name.data(), name.size());
  to[name.size()] = '\0';
  nameTop_ = at + bytes;
  return static_cast<std::uint32_t>(at);
}

void TreeStore::AddChunk(std::size_t pages) {
  ReserveTotal(chunks_, chunks_.size() + 1);
  ReserveTotal(spare_, spare_.size() + pages);
  auto* chunk =
      static_cast<char*>(::operator new (pages* kPageBytes, std::align_val_t{kPageBytes}));
  chunks_.push_back(chunk);
  // Taken from the back: the chunk's pages are used in address order.
  for (std::size_t i = pages; i-- > 0;) spare_.push_back(chunk + i * kPageBytes);
}

char* TreeStore::TakePage() noexcept {
  char* page = spare_.back();
  spare_.pop_back();
  *reinterpret_cast<PageHeader*>(page) = {this, 0};
  return page;
}

void TreeStore::ReserveForPush() {
  // After the push: the pending pages in use, and what closing every open folder could take
  // (one new finished page per pending page, and one more for a part-filled page).
  const std::size_t pendingPages = pendingSize_ / kSlots + 1;
  if (pendingSize_ + 1 >= kPending ||
      std::uint64_t{finalSize_} + pendingSize_ + kSlots + 1 >= kPending)
    throw std::length_error("the tree has too many entries");
  const std::size_t wantSpare = pendingPages + 2 + (pending_.size() < pendingPages ? 1 : 0);
  while (spare_.size() < wantSpare) {
    AddChunk(std::max(nextChunkPages_, wantSpare - spare_.size()));
    nextChunkPages_ = std::min(nextChunkPages_ * 2, kMaxChunkPages);
  }
  ReserveTotal(final_, final_.size() + pendingPages + 2);
  ReserveTotal(pending_, pendingPages + 1);
}

ObjEnt& TreeStore::Push(std::uint32_t folder) {
  // Reserved before: nothing here allocates.
  const std::uint32_t page = pendingSize_ / kSlots;
  if (pending_.size() <= page) pending_.push_back(nullptr);
  if (!pending_[page]) pending_[page] = TakePage();
  const std::uint32_t place = pendingSize_++;
  ++folders_[folder].count;
  return *At(place | kPending);
}

ObjEnt& TreeStore::AddFile(std::uint32_t folder, std::string_view name, std::uint64_t bytes) {
  ReserveForPush();
  const std::uint32_t nameAt = AddName(name);
  ObjEnt& node = Push(folder);
  node.SetBytes(bytes);
  node.name_ = nameAt;
  node.parent_ = folder;
  node.bits_ = ObjEnt::kFileBit;
  return node;
}

DirEnt& TreeStore::AddFolder(std::uint32_t folder, std::string_view name) {
  if (folders_.size() > ObjEnt::kFolderMask)
    throw std::length_error("the tree has too many folders");
  ReserveForPush();
  ReserveTotal(folders_, folders_.size() + 1);
  const std::uint32_t nameAt = AddName(name);
  const auto number = static_cast<std::uint32_t>(folders_.size());
  ObjEnt& node = Push(folder);
  folders_.push_back({pendingSize_ | kPending, 0, (pendingSize_ - 1) | kPending});
  node.SetBytes(0);
  node.name_ = nameAt;
  node.parent_ = folder;
  node.bits_ = number;
  return static_cast<DirEnt&>(node);
}

void TreeStore::Close(std::uint32_t number) noexcept {
  Folder& folder = folders_[number];
  const std::uint32_t from = folder.first & ~kPending;
  const std::uint32_t count = folder.count;
  std::uint32_t to = finalSize_;
  const bool movePages = count >= kMovePagesFrom;
  if (movePages) to += (from % kSlots + kSlots - to % kSlots) % kSlots;
  for (std::uint32_t i = 0; i < count;) {
    const std::uint32_t source = from + i;
    const std::uint32_t target = to + i;
    if (movePages && source % kSlots == 0 && count - i >= kSlots) {
      // A whole pending page becomes the next finished page.
      final_.push_back(pending_[source / kSlots]);
      pending_[source / kSlots] = nullptr;
      i += kSlots;
      continue;
    }
    if (target / kSlots >= final_.size()) final_.push_back(TakePage());
    std::memcpy(static_cast<void*>(At(target)), At(source | kPending), sizeof(ObjEnt));
    ++i;
  }
  // The sub-folders moved with their places.
  for (std::uint32_t i = 0; i < count; ++i) {
    const ObjEnt* child = At(to + i);
    if (!child->IsFile()) folders_[child->bits_ & ObjEnt::kFolderMask].self = to + i;
  }
  folder.first = to;
  if (count > 0) finalSize_ = to + count;
  pendingSize_ = from;
}

void TreeStore::SetWhy(std::uint32_t folder, const std::string& why) {
  whys_[folder] = why;
}

std::vector<std::uint32_t> TreeStore::UnexplainedFolders() const {
  std::vector<std::uint32_t> found;
  for (std::uint32_t folder = 0; folder < folders_.size(); ++folder)
    if (At(folders_[folder].self)->IsUnreadable() && whys_.count(folder) == 0)
      found.push_back(folder);
  return found;
}
