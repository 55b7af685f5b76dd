// The error class the application's exception report shows; its message names what failed and
// why. The OS seams raise it (the settings registry), the window-system layer reports it.
#pragma once

#include <stdexcept>

namespace platform {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace platform
