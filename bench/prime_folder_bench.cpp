// ombrelith-prime-bench: time and peak memory of opening the folder dialog at a remembered
// folder, as File > Open does with the stored "Path". The path is BYTES long, made of "/a"
// components below the scratch folder, so it does not exist and the dialog falls back to the
// nearest folder that does; with --existing the folders are made first (as deep as the system
// allows), so the dialog lists the deepest one. Prints one line:
//   path_bytes=N prime_ms=X peak_rss_kb=N selected_bytes=N
//   ombrelith-prime-bench [--existing] BYTES
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dialogs/FolderDialog.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  const bool existing = argc == 3 && std::string(argv[1]) == "--existing";
  if (argc != 2 && !existing) {
    std::fprintf(stderr, "usage: %s [--existing] BYTES\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char scratch[] = "/tmp/ombrelith-prime-bench-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  setenv("XDG_CONFIG_HOME", scratch, 1);
  CreateApplicationWindows();

  std::string path = scratch;
  const std::size_t bytes = std::strtoul(argv[argc - 1], nullptr, 10);
  while (path.size() < bytes) {
    path += "/a";
    if (existing) mkdir(path.c_str(), 0700);
  }
  path += "/";
  const auto start = std::chrono::steady_clock::now();
  SelForm->PrimeFolder(path);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("path_bytes=%zu prime_ms=%.1f peak_rss_kb=%ld selected_bytes=%zu\n", path.size(), ms,
              usage.ru_maxrss, SelForm->SelectedFolder().size());
  std::fflush(stdout);
  std::filesystem::remove_all(scratch);
  std::_Exit(0);  // the windows are not needed any more
}
