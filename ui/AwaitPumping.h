// A call that a file system can block, made for the window's thread without holding it: the
// call runs on a lane of its own (os/Waiting.h) while the window's thread pumps messages, so
// the windows repaint and their menus, close boxes and buttons answer. The wait is given up
// when the program is ending or when the caller's `stopped` says so; the call then finishes
// on its own and its answer is dropped. Without a running application (a window being built,
// a test without one) the call is made where it stands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "os/Waiting.h"
#include "ui/Application.h"

namespace platform {

// The answer of `call`, or nothing when the wait was given up. `what` names what is waited
// on (a folder or a path). An exception the call threw is thrown here.
template <class F>
auto AwaitPumping(F call, const std::string& what, const std::function<bool()>& stopped = {})
    -> std::optional<decltype(call())> {
  if (!Application || OnLane()) return call();
  Lane lane;
  WaitHooks hooks;
  hooks.pump = [] { Application->ProcessMessages(); };
  hooks.stopped = [&stopped] { return Application->Terminated() || (stopped && stopped()); };
  return lane.Await(std::move(call), &hooks, what);
}

}  // namespace platform
