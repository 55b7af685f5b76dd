// The per-user settings file on POSIX systems and the registry keys opened in it.
//
// The store is $XDG_CONFIG_HOME/Halvardyn/Ombrelith.reg (~/.config when XDG_CONFIG_HOME is
// unset or not absolute; ~ is $HOME, else the password database's home), a REGEDIT4 file
// (RegistryFile) whose keys sit under HKEY_CURRENT_USER.
//
// A key opens only when the store's folder is writable for this user (full access or none, as
// with a registry key); a missing folder is created by the first change.
//
// Reading takes no lock: the file is only ever replaced whole, by rename, so a reader sees the
// old file or the new one. It is read once per load, and never more than kMaxSize bytes of it.
// A file that is missing, unreadable, larger than kMaxSize or has no REGEDIT4 header reads as
// empty; lines of it that cannot be read are skipped (see RegistryFile.h).
//
// Each change of one value, under an exclusive flock of Ombrelith.reg.lock beside the file:
// read the file again, change that value, write a temporary file created exclusively under a
// fresh name (Ombrelith.reg.XXXXXX.tmp) in the same folder, fsync it, rename it over the file,
// fsync the folder. A crash, a full disk or a second instance therefore never loses or garbles
// what was stored, and two instances changing different values both keep their change. When
// the settings file is a link (of this user or of root) the change goes through it: the
// temporary file is made beside the link's target and renamed over the target.
//
// A file that is not a settings file (no header, or too large) is not overwritten: the change
// that replaces it first keeps it as Ombrelith.reg.bad, or, when that exists, as the first
// free Ombrelith.reg.bad.1, Ombrelith.reg.bad.2, ... so that every damaged file is kept.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "os/posix/RegistryFile.h"

namespace platform {

class RegistryFileStore {
 public:
  explicit RegistryFileStore(std::string path) : path_(std::move(path)) {}

  // The current user's store; an empty path when no home folder can be found.
  static std::string DefaultPath();

  const std::string& path() const { return path_; }

  // The file as it is now; nullopt when it is missing, unreadable or does not parse.
  std::optional<RegistryFile> Load() const;

  // Applies `edit` to the file as it is under the lock, stores the result and returns it.
  // `edit` returns false when it cannot make its change; nothing is written then. Throws
  // std::system_error (or std::runtime_error) saying what failed; the file is left as it was.
  RegistryFile Update(const std::function<bool(RegistryFile&)>& edit);

  // A settings file holds a few values: one larger than this is not one.
  static constexpr std::size_t kMaxSize = 1 << 20;

 private:
  std::string path_;
};

}  // namespace platform
