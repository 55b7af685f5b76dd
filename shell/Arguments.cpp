/*
 * Turns the command-line words into one action. Help or version is returned as soon as its flag is
 * met. Any other word starting with '-', or a second target, is an error. Otherwise the single
 * word given is the target to open. After "--" every word, even one starting with '-', can only be
 * the target.
 */
#include "shell/Arguments.h"

Arguments ParseArguments(const std::vector<std::string>& arguments) {
  Arguments parsed;
  bool optionsEnd = false;
  for (const std::string& arg : arguments) {
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (arg == "--help" || arg == "-h" || arg == "/?")) {
      return {Arguments::Action::kHelp, "", ""};
    } else if (!optionsEnd && (arg == "--version" || arg == "-V")) {
      return {Arguments::Action::kVersion, "", ""};
    } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      return {Arguments::Action::kWrong, "", "unknown option " + arg};
    } else if (parsed.target.empty() && !arg.empty()) {
      parsed.target = arg;
    } else {
      return {Arguments::Action::kWrong, "", "one folder or scan file only"};
    }
  }
  return parsed;
}

std::string UsageText() {
  return "Usage: ombrelith [FOLDER | SCANFILE]\n"
         "Shows where the disk space inside a folder goes.\n"
         "\n"
         "  FOLDER      scan this folder at once (it becomes the folder File > Open shows)\n"
         "  SCANFILE    open a scan file (JSON export format, plain, gzip or zstd), as\n"
         "              written by ombrelith-scan -o or other disk-usage tools\n"
         "  --help      print this text and exit\n"
         "  --version   print the version and exit\n"
         "\n"
         "With no argument the program starts idle; File > Open chooses a folder.\n";
}

std::string VersionText() {
  return "Ombrelith 1.0.0\n";
}
