// ombrelith-settings-bench: time and peak memory of what start-up and exit do with the settings
// file, on a file the caller provides. It points XDG_CONFIG_HOME at a scratch folder, copies
// FILE there as Halvardyn/Ombrelith.reg, then loads the placement and the path the way
// start-up does (one key opened per load, a ValueExists and a read per value) and saves them
// the way exit and a scan's start do. Prints one line:
//   load_ms=X save_ms=X peak_rss_kb=N errors=N
//   ombrelith-settings-bench FILE
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/Registry.h"

namespace {

const char* const kKey = "Software\\Halvardyn\\Ombrelith\\Default";

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool loadOnly = argc == 3 && std::string(argv[1]) == "--load-only";
  if (argc != 2 && !loadOnly) {
    std::fprintf(stderr, "usage: %s [--load-only] FILE\n", argv[0]);
    return 2;
  }
  const char* file = argv[argc - 1];
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/ombrelith-settings-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path root = pattern;
  fs::create_directories(root / "Halvardyn");
  fs::copy_file(file, root / "Halvardyn" / "Ombrelith.reg");
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);

  int errors = 0;
  auto start = std::chrono::steady_clock::now();
  try {
    platform::TRegistry reg;
    if (reg.OpenKey(kKey, false))
      for (const char* name : {"Left", "Top", "Width", "Height"})
        if (reg.ValueExists(name)) reg.ReadInteger(name);
    reg.CloseKey();
    platform::TRegistry path;
    if (path.OpenKey(kKey, false) && path.ValueExists("Path")) path.ReadString("Path");
  } catch (const std::exception& e) {
    ++errors;
    std::fprintf(stderr, "load: %s\n", e.what());
  }
  const double loadMs = MsSince(start);

  start = std::chrono::steady_clock::now();
  if (!loadOnly) try {
      platform::TRegistry reg;
      reg.OpenKey(kKey, true);
      for (const char* name : {"Left", "Top", "Width", "Height"}) reg.WriteInteger(name, 100);
      reg.CloseKey();
      platform::TRegistry path;
      path.OpenKey(kKey, true);
      path.WriteString("Path", "/home/user/data/");
    } catch (const std::exception& e) {
      ++errors;
      std::fprintf(stderr, "save: %s\n", e.what());
    }
  const double saveMs = MsSince(start);

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("load_ms=%.1f save_ms=%.1f peak_rss_kb=%ld errors=%d\n", loadMs, saveMs,
              usage.ru_maxrss, errors);
  fs::remove_all(root);
  return errors ? 1 : 0;
}
