// The file-system seam with every call that a disk can block run off the calling thread.
// OffThreadFileSystem wraps another seam (the system's own): each root listing it opens gets
// a Lane (Waiting.h), and every call on that listing or on a folder opened below it that the
// inner listing cannot answer from memory (DirListing::AtOnce) runs on the lane, in order,
// while the caller waits with the plan's WaitHooks. What the inner listing answers from memory
// (a folder read ahead) it answers on the caller's thread, at no extra cost.
//
// Threads: the caller owns the outer listings and the lane; the inner listings are touched
// by one thread at a time, the caller's only while no call of theirs is on the lane. Once a
// wait has been given up (a Stop), the caller touches the inner listings no more: every later
// call answers "nothing" at once (end of listing, no entry, no folder), and each listing's
// closing is posted to the lane, where it runs after the call that was given up returns.
#pragma once

#include <memory>
#include <string>

#include "os/FileSystem.h"

namespace platform {

class OffThreadFileSystem final : public FileSystem {
 public:
  explicit OffThreadFileSystem(FileSystem& inner) : inner_(inner) {}
  std::unique_ptr<DirListing> OpenDir(const std::string& path, const ListingPlan& plan) override;
  // The volume is looked up and opened on a lane of its own (a network or hung drive can block
  // even the question of what kind of drive it is); its blocks are then read where the caller
  // reads them, as only a local drive's volume is handed out.
  std::unique_ptr<RawVolume> OpenVolume(const std::string& path, const WaitHooks* waiting) override;

 private:
  FileSystem& inner_;
};

}  // namespace platform
