// The root of the window-system classes and the event types every form uses. Handlers are
// plain std::function values; a form binds them by the names its description gives.
#pragma once

#include <functional>
#include <string>

#include "os/Exception.h"

namespace platform {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace platform
