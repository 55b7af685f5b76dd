// The program's command line: `ombrelith [FOLDER | SCANFILE]`, `--help`, `--version`. With no
// argument the program starts idle, as it always has; a folder is scanned at once and a scan
// file opened at once, as if chosen from the File menu. Parsing is plain text work, so it is
// done (and tested) apart from the start-up that acts on it.
#pragma once

#include <string>
#include <vector>

struct Arguments {
  enum class Action { kRun, kHelp, kVersion, kWrong };
  Action action = Action::kRun;
  std::string target;  // the folder or scan file to open; empty for none
  std::string error;   // with kWrong: what is wrong
};

Arguments ParseArguments(const std::vector<std::string>& arguments);

// The texts printed for --help and --version.
std::string UsageText();
std::string VersionText();
