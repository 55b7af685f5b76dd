// The POSIX settings file behind TRegistry: where it lives, the text it holds, hand edits
// kept, and damaged files as a user's disk can hold them: lines that cannot be read, files
// that are no settings file (random bytes, far too large), links planted or kept on purpose,
// a full disk, a save killed halfway, two writers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "os/Registry.h"
#include "os/posix/RegistryFile.h"
#include "os/posix/RegistryFileStore.h"

namespace {

namespace fs = std::filesystem;
using platform::ERegistryException;
using platform::RegistryFile;
using platform::RegistryFileStore;
using platform::TRegistry;

const char* const kKey = "Software\\Halvardyn\\Ombrelith\\Default";
const char* const kSection = "[HKEY_CURRENT_USER\\Software\\Halvardyn\\Ombrelith\\Default]\n";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

template <typename Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "(no error)";
}

class RegistryFileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ombrelith-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    file_ = root_ / "config" / "Halvardyn" / "Ombrelith.reg";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path file_;
};

TEST_F(RegistryFileStoreTest, StoreLivesUnderTheUsersConfigFolder) {
  EXPECT_EQ(RegistryFileStore::DefaultPath(), file_.string());
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(RegistryFileStore::DefaultPath(),
            (root_ / "home/.config/Halvardyn/Ombrelith.reg").string());
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryFileStore::DefaultPath(),
            (root_ / "home/.config/Halvardyn/Ombrelith.reg").string());
  ::unsetenv("HOME");  // the password database's home folder then
  std::string fromPasswd = RegistryFileStore::DefaultPath();
  EXPECT_TRUE(fromPasswd.ends_with("/.config/Halvardyn/Ombrelith.reg")) << fromPasswd;
  EXPECT_NE(fromPasswd.find(root_.string()), 0u);
}

TEST_F(RegistryFileStoreTest, WritesPlainRegedit4Text) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("Left", -100);
  reg.WriteInteger("Top", 20);
  reg.WriteString("Path", "/home/u/data/");
  EXPECT_EQ(ReadText(file_), std::string("REGEDIT4\n\n") + kSection +
                                 "\"Left\"=dword:ffffff9c\n"
                                 "\"Top\"=dword:00000014\n"
                                 "\"Path\"=\"/home/u/data/\"\n");
  // Quotes and backslashes are escaped, other bytes kept raw, a line break goes into hex(1).
  reg.WriteString("Path", "/a\\\"b\xff/");
  EXPECT_NE(ReadText(file_).find("\"Path\"=\"/a\\\\\\\"b\xff/\"\n"), std::string::npos);
  reg.WriteString("Path", "/a\nb/");
  EXPECT_NE(ReadText(file_).find("\"Path\"=hex(1):2f,61,0a,62,2f,00\n"), std::string::npos);
  EXPECT_EQ(reg.ReadString("Path"), "/a\nb/");
  EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(RegistryFileStoreTest, HandEditedFileKeepsEverythingButTheValuesWritten) {
  const std::string head =
      "REGEDIT4\r\n"
      "; my settings, edited by hand\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Halvardyn\\Ombrelith\\Default]\r\n"
      "\"Colour\"=\"blue\"\r\n"
      "\"Left\"=dword:00000001\r\n";
  const std::string tail =
      "\"Blob\"=hex:00,01,\\\r\n"
      "  02\r\n"
      "\r\n"
      "; another program's key\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Top\"=dword:00000009\r\n";
  WriteText(file_, head + tail);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  reg.WriteInteger("Left", -1);
  reg.WriteInteger("Top", 3);
  std::string expected = head + tail;
  expected.replace(expected.find("\"Left\"=dword:00000001"), 21, "\"Left\"=dword:ffffffff");
  expected.insert(head.size() + tail.find("\r\n\r\n") + 2, "\"Top\"=dword:00000003\r\n");
  EXPECT_EQ(ReadText(file_), expected);
  EXPECT_EQ(reg.ReadString("Colour"), "blue");
}

TEST_F(RegistryFileStoreTest, OtherTypesReadAsTheWrongTypeNameTheValue) {
  WriteText(file_, std::string("REGEDIT4\n") + kSection +
                       "\"Path\"=hex:2f,61,00\n"
                       "\"Multi\"=hex(7):61,00,00\n"
                       "\"Exp\"=hex(2):25,48,25,00\n"
                       "\"Left\"=\"12\"\n"
                       "\"Top\"=hex(4):0a,00,00,00\n"
                       "\"Short\"=hex(4):0a,00\n"
                       "\"Big\"=hex(b):01,00,00,00,00,00,00,00\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("Path"); }), "Invalid data type for 'Path'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadString("Multi"); }), "Invalid data type for 'Multi'");
  EXPECT_EQ(reg.ReadString("Exp"), "%H%");  // not expanded
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Left"); }), "Invalid data type for 'Left'");
  EXPECT_EQ(reg.ReadInteger("Top"), 10);
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Short"); }), "Invalid data type for 'Short'");
  EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Big"); }), "Invalid data type for 'Big'");
}

// The names in the settings folder other than the file itself and its lock: what a save left.
std::set<std::string> Leftovers(const fs::path& file) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name != file.filename().string() && name != file.filename().string() + ".lock")
      names.insert(name);
  }
  return names;
}

// Files a user's disk can hold. Each row: the file, the values that load from it, and whether
// the next save must keep it aside whole (no settings file at all) or keep every line of it.
TEST_F(RegistryFileStoreTest, DamagedFilesLoadWhatCanBeReadAndLoseNothing) {
  const std::string key = kSection;
  const std::string twentyMegabytes = "REGEDIT4\n" + std::string(20 << 20, '\n');
  std::string randomBytes;
  std::uint32_t seed = 20261212;
  for (int i = 0; i < 4096; ++i)
    randomBytes += static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
  const struct {
    const char* what;
    std::string bytes;
    int top;         // the "Top" that loads; -1: none
    bool keptAside;  // the next save keeps the file as Ombrelith.reg.bad and starts afresh
  } cases[] = {
      {"cut inside the Path line",
       "REGEDIT4\n" + key + "\"Top\"=dword:00000005\n\"Path\"=\"/home/u/da", 5, false},
      {"comment after a value", "REGEDIT4\n" + key + "\"Top\"=dword:00000005 ; note\n", 5, false},
      {"9-digit dword", "REGEDIT4\n" + key + "\"Left\"=dword:123456789\n\"Top\"=dword:5\n", 5,
       false},
      {"CR-only line ends", "REGEDIT4\r" + key.substr(0, key.size() - 1) + "\r\"Top\"=dword:5\r", 5,
       false},
      {"NUL byte",
       std::string("REGEDIT4\n") + key + std::string("\"Left\"=dword:0\0\n", 16) +
           "\"Top\"=dword:5\n",
       5, false},
      {"version 5 header",
       "Windows Registry Editor Version 5.00\r\n\r\n" + key + "\"Top\"=dword:00000005\r\n", 5,
       false},
      {"cut inside the key's name", "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Hal", -1, false},
      {"random bytes", randomBytes, -1, true},
      {"20 MB of empty lines", twentyMegabytes, -1, true},
      {"empty", "", -1, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(file_.parent_path());
    WriteText(file_, c.bytes);
    TRegistry reg;
    if (c.top >= 0) {
      ASSERT_TRUE(reg.OpenKey(kKey, false)) << c.what;
      EXPECT_EQ(reg.ReadInteger("Top"), c.top) << c.what;
      EXPECT_FALSE(reg.ValueExists("Left")) << c.what;
      EXPECT_FALSE(reg.ValueExists("Path")) << c.what;
    } else {
      EXPECT_FALSE(reg.OpenKey(kKey, false)) << c.what;
    }
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(kKey, true)) << c.what;
    reg.WriteInteger("Left", -5);
    reg.WriteString("Path", "/new/");
    reg.CloseKey();

    TRegistry again;
    ASSERT_TRUE(again.OpenKey(kKey, false)) << c.what;
    EXPECT_EQ(again.ReadInteger("Left"), -5) << c.what;
    EXPECT_EQ(again.ReadString("Path"), "/new/") << c.what;
    const std::string now = ReadText(file_);
    if (c.keptAside) {
      EXPECT_EQ(Leftovers(file_), std::set<std::string>{"Ombrelith.reg.bad"}) << c.what;
      EXPECT_TRUE(ReadText(file_.string() + ".bad") == c.bytes) << c.what;
      EXPECT_FALSE(again.ValueExists("Top")) << c.what;
    } else {
      EXPECT_TRUE(Leftovers(file_).empty()) << c.what;
      // Every line of the old file is still there, byte for byte.
      for (std::size_t start = 0, end; start < c.bytes.size(); start = end) {
        end = std::min(c.bytes.find_first_of("\r\n", start), c.bytes.size()) + 1;
        const std::string line = c.bytes.substr(start, end - start);
        EXPECT_NE(now.find(line.substr(0, line.find_last_not_of("\r\n") + 1)), std::string::npos)
            << c.what << ": lost " << line;
      }
      if (c.top >= 0) {
        EXPECT_EQ(again.ReadInteger("Top"), c.top) << c.what;
      }
    }
  }
}

TEST_F(RegistryFileStoreTest, EveryDamagedFileIsKeptUnderAFreeName) {
  const std::string damaged[] = {"garbage one", "garbage two", "garbage three"};
  for (const auto& bytes : damaged) {
    WriteText(file_, bytes);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Left", 5);
    EXPECT_EQ(ReadText(file_),
              std::string("REGEDIT4\n\n") + kSection + "\"Left\"=dword:00000005\n");
  }
  EXPECT_EQ(ReadText(file_.string() + ".bad"), damaged[0]);
  EXPECT_EQ(ReadText(file_.string() + ".bad.1"), damaged[1]);
  EXPECT_EQ(ReadText(file_.string() + ".bad.2"), damaged[2]);
}

// A link planted where an older version put its temporary file, or at any other name, is never
// written through: the temporary file is made under a fresh name, exclusively.
TEST_F(RegistryFileStoreTest, PlantedLinksAreNeverFollowed) {
  const fs::path victim = root_ / "victim";
  WriteText(victim, "root's own file\n");
  WriteText(file_, std::string("REGEDIT4\n") + kSection + "\"Top\"=dword:00000001\n");
  fs::create_symlink(victim, file_.string() + ".tmp");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Path", "/p/");
  EXPECT_EQ(ReadText(victim), "root's own file\n");
  EXPECT_TRUE(fs::is_symlink(file_.string() + ".tmp"));
  EXPECT_EQ(reg.ReadString("Path"), "/p/");
  EXPECT_EQ(Leftovers(file_), std::set<std::string>{"Ombrelith.reg.tmp"});

  // A link at the lock is refused too: the save fails, naming the lock, and nothing changes.
  fs::remove(file_.string() + ".lock");
  fs::create_symlink(victim, file_.string() + ".lock");
  const std::string error = ErrorOf([&] { reg.WriteString("Path", "/q/"); });
  EXPECT_TRUE(
      error.starts_with("Failed to set data for 'Path': cannot open " + file_.string() + ".lock"))
      << error;
  EXPECT_EQ(ReadText(victim), "root's own file\n");
}

// A settings file kept as a link (in a user's dotfiles) stays a link: the save replaces its
// target, beside the target. A link owned by another user is not written through.
TEST_F(RegistryFileStoreTest, SettingsFileThatIsALinkIsWrittenThrough) {
  const fs::path dotfiles = root_ / "dotfiles";
  const fs::path target = dotfiles / "Ombrelith.reg";
  WriteText(target, std::string("REGEDIT4\n; mine\n") + kSection + "\"Top\"=dword:00000001\n");
  fs::create_directories(file_.parent_path());
  fs::create_symlink("../../dotfiles/Ombrelith.reg", file_);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  reg.WriteInteger("Top", 2);
  reg.WriteString("Path", "/p/");
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(ReadText(target), std::string("REGEDIT4\n; mine\n") + kSection +
                                  "\"Top\"=dword:00000002\n\"Path\"=\"/p/\"\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);

  ASSERT_EQ(::lchown(file_.c_str(), 65534, 65534), 0);
  const std::string error = ErrorOf([&] { reg.WriteInteger("Top", 3); });
  EXPECT_EQ(error,
            "Failed to set data for 'Top': " + file_.string() + " is a link owned by another user");
  EXPECT_NE(ReadText(target).find("\"Top\"=dword:00000002"), std::string::npos);
}

// A save killed at any point leaves the old file or the new one, whole.
TEST_F(RegistryFileStoreTest, SaveKilledHalfwayLeavesAWholeFile) {
  WriteText(file_, std::string("REGEDIT4\n; hand-written\n") + kSection +
                       "\"Path\"=\"/kept/\"\n\"Left\"=dword:00000000\n");
  for (int round = 0; round < 20; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      TRegistry reg;
      if (!reg.OpenKey(kKey, false)) ::_exit(2);
      for (int i = 1;; ++i) {
        reg.WriteInteger("Left", i);
        if (i == 1 && ::write(ready[1], "x", 1) != 1) ::_exit(3);
      }
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);  // the child is saving over and over now
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, false)) << round;
    EXPECT_GE(reg.ReadInteger("Left"), 1) << round;
    EXPECT_EQ(reg.ReadString("Path"), "/kept/") << round;
    EXPECT_NE(ReadText(file_).find("; hand-written\n"), std::string::npos) << round;
    // The next save clears what a killed one left behind.
    reg.WriteString("Path", "/kept/");
    EXPECT_TRUE(Leftovers(file_).empty()) << round;
  }
}

// Tests run as root, so a read-only folder does not stop a write. A file-size limit makes the
// write fail for real, as a full disk does to write().
TEST_F(RegistryFileStoreTest, FullDiskNamesTheValueAndTheCauseAndKeepsTheOldFile) {
  const std::string old = std::string("REGEDIT4\n") + kSection + "\"Path\"=\"/old/\"\n";
  WriteText(file_, old);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlim_t was = limit.rlim_cur;
  limit.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const std::string error = ErrorOf([&] { reg.WriteString("Path", std::string(200, 'p')); });
  limit.rlim_cur = was;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(error.starts_with("Failed to set data for 'Path': cannot write " + file_.string()))
      << error;
  EXPECT_TRUE(error.ends_with(": File too large")) << error;
  EXPECT_EQ(ReadText(file_), old);
  EXPECT_TRUE(Leftovers(file_).empty());
  EXPECT_EQ(reg.ReadString("Path"), "/old/");
}

TEST_F(RegistryFileStoreTest, UnusableFolderOpensNothingAndWritesRaise) {
  WriteText(root_ / "plain-file", "not a folder");
  ::setenv("XDG_CONFIG_HOME", (root_ / "plain-file" / "config").c_str(), 1);
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(reg.OpenKey(kKey, true));
  // The error names the value, the folder that could not be made and the system's reason.
  EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("Left", 1); }),
            "Failed to set data for 'Left': the key did not open: cannot create the folder " +
                (root_ / "plain-file/config/Halvardyn").string() + ": " +
                (root_ / "plain-file").string() + " is not a folder");
  EXPECT_EQ(ReadText(root_ / "plain-file"), "not a folder");
}

// Two processes write their own value over and over. Each change re-reads the file under the
// lock, so neither ever loses the other's latest value and the file always parses.
TEST_F(RegistryFileStoreTest, TwoWritersKeepBothValues) {
  const int rounds = 150;
  auto writer = [&](const char* name) -> int {
    for (int i = 0; i < rounds; ++i) {
      TRegistry reg;
      if (!reg.OpenKey(kKey, true)) return 2;
      try {
        reg.WriteInteger(name, i);
        if (reg.ReadInteger(name) != i) return 3;
      } catch (const std::exception&) {
        return 4;
      }
    }
    return 0;
  };
  pid_t children[2];
  const char* names[2] = {"Left", "Top"};
  for (int k = 0; k < 2; ++k) {
    children[k] = ::fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) ::_exit(writer(names[k]));
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  auto file = RegistryFile::Parse(ReadText(file_));
  ASSERT_TRUE(file);
  std::string key = std::string("HKEY_CURRENT_USER\\") + kKey;
  ASSERT_TRUE(file->Find(key, "Left") && file->Find(key, "Top"));
  EXPECT_EQ(*file->Find(key, "Left"), platform::RegistryValue::Dword(rounds - 1));
  EXPECT_EQ(*file->Find(key, "Top"), platform::RegistryValue::Dword(rounds - 1));
  EXPECT_EQ(file->Entries().size(), 2u);
}

}  // namespace
