// ombrelith-testfs: a small FUSE file system for the tests, holding a tree in memory that a
// mode describes, with the inode numbers the mode gives (passed through as they are).
//   ombrelith-testfs MODE MOUNTPOINT
// It stays in the foreground until the mount point is unmounted. Modes:
//   shared-inodes  folders that share inode numbers: two siblings with different contents,
//                  a folder with its ancestor's inode (a loop to find and du), folders deep in
//                  one branch with the inode of a shallower one in a later branch, and forty
//                  siblings with one inode.
//   hang           a small tree whose every call (query, listing, read) blocks until the
//                  daemon gets SIGUSR1, as a network mount whose server went away; from then
//                  on every call answers.
//   slow           the same tree, each call answered after 3 seconds.
//   vanishing      folders listing a file and a folder that cannot be queried (no such
//                  entry), as entries that vanished after the listing was read.
// Files read as zeros; nothing can be written.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sys/stat.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Node {
  std::string name;
  bool folder = false;
  ino_t ino = 0;
  off_t size = 0;
  std::vector<Node> children;
  bool vanished = false;  // listed by its folder, but no such entry when looked up
};

Node tree;

Node Folder(std::string name, ino_t ino, std::vector<Node> children) {
  return {std::move(name), true, ino, 0, std::move(children)};
}

Node File(std::string name, ino_t ino, off_t size) {
  return {std::move(name), false, ino, size, {}};
}

Node SharedInodes() {
  std::vector<Node> many;
  for (int i = 0; i < 40; ++i)
    many.push_back(Folder("x" + std::to_string(i), 7, {File("f", 200 + i, i + 1)}));
  return Folder("", 1,
                {Folder("a", 2, {File("f", 100, 1000), Folder("sub", 3, {File("g", 101, 7)})}),
                 Folder("b", 2, {File("h", 102, 300)}),
                 Folder("c", 1, {File("k", 103, 50000), Folder("deep", 4, {File("m", 104, 11)})}),
                 Folder("d", 5, {Folder("e", 3, {File("n", 105, 20000)})}),
                 Folder("y", 3, {File("i", 107, 4000), Folder("inner", 8, {File("j", 108, 60)})}),
                 Folder("many", 6, std::move(many)), File("top", 106, 5)});
}

Node Small() {
  return Folder("", 1,
                {Folder("a", 2, {File("f", 10, 1000), Folder("sub", 3, {File("g", 11, 7)})}),
                 File("top", 12, 5)});
}

// How each call waits before it answers: not at all, until SIGUSR1, or 3 seconds.
enum class Delay { kNone, kUntilSignal, kSlow };
Delay delay = Delay::kNone;
volatile sig_atomic_t released = 0;

void Release(int) {
  released = 1;
}

void Wait() {
  if (delay == Delay::kUntilSignal)
    while (!released) usleep(10000);
  if (delay == Delay::kSlow) sleep(3);
}

Node Vanished(Node node) {
  node.vanished = true;
  return node;
}

Node Vanishing() {
  return Folder("", 1,
                {Folder("a", 2, {File("f", 10, 1000), Vanished(File("gone", 11, 99))}),
                 Vanished(Folder("went", 3, {File("g", 12, 7)})), File("top", 13, 5)});
}

Node Hanging() {
  delay = Delay::kUntilSignal;
  return Small();
}

Node Slow() {
  delay = Delay::kSlow;
  return Small();
}

const std::map<std::string, std::function<Node()>> kModes{
    {"shared-inodes", SharedInodes}, {"hang", Hanging}, {"slow", Slow}, {"vanishing", Vanishing}};

const Node* Lookup(const char* path) {
  const Node* node = &tree;
  std::string rest = path;
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) {
      const std::string part = rest.substr(start, end - start);
      const Node* next = nullptr;
      for (const Node& child : node->children)
        if (child.name == part && !child.vanished) next = &child;
      if (!next) return nullptr;
      node = next;
    }
    start = end + 1;
  }
  return node;
}

void Fill(const Node& node, struct stat& st) {
  st = {};
  st.st_ino = node.ino;
  st.st_mode = node.folder ? S_IFDIR | 0755 : S_IFREG | 0644;
  st.st_nlink = node.folder ? 2 : 1;
  st.st_size = node.size;
}

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  Wait();
  const Node* node = Lookup(path);
  if (!node) return -ENOENT;
  Fill(*node, *st);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  Wait();
  const Node* node = Lookup(path);
  if (!node) return -ENOENT;
  if (!node->folder) return -ENOTDIR;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  for (const Node& child : node->children) {
    struct stat st;
    Fill(child, st);
    fill(buffer, child.name.c_str(), &st, 0, fuse_fill_dir_flags{});
  }
  return 0;
}

int OpenDir(const char*, fuse_file_info*) {
  Wait();
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  Wait();
  const Node* node = Lookup(path);
  if (!node) return -ENOENT;
  return (info->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  const Node* node = Lookup(path);
  if (!node) return -ENOENT;
  if (offset >= node->size) return 0;
  const size_t n = std::min<size_t>(size, static_cast<size_t>(node->size - offset));
  std::memset(buffer, 0, n);
  return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
  const auto mode = argc == 3 ? kModes.find(argv[1]) : kModes.end();
  if (mode == kModes.end()) {
    std::fprintf(stderr, "usage: %s MODE MOUNTPOINT; modes:", argv[0]);
    for (const auto& [name, make] : kModes) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  tree = mode->second();
  signal(SIGUSR1, Release);
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.opendir = OpenDir;
  ops.open = Open;
  ops.read = Read;
  char foreground[] = "-f";
  char* args[] = {argv[0], foreground, argv[2], nullptr};
  return fuse_main(3, args, &ops, nullptr);
}
