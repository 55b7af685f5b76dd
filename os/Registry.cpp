// TRegistry: the typed settings access the program uses, over the open key of the system's own
// store (OpenUserKey). It holds at most one key; every operation goes straight to that key.
#include "os/Registry.h"

namespace platform {

namespace {

// Wraps a name in single quotes, so Left becomes 'Left' in every error text.
std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

// Appends ": detail" only when there is one; otherwise the message stands alone.
std::string WithDetail(std::string message, const std::string& detail) {
  if (!detail.empty()) message += ": " + detail;
  return message;
}

// Detail for a use with no key: the saved reason from the last failed OpenKey, or a plain text
// when none was saved (never opened, or after CloseKey).
std::string NoKey(const std::string& whyNotOpen) {
  return whyNotOpen.empty() ? "no registry key is open" : "the key did not open: " + whyNotOpen;
}

}  // namespace

void RaiseInvalidType(const std::string& name) {
  throw ERegistryException("Invalid data type for " + Quoted(name));
}

void RaiseReadFailed(const std::string& name, const std::string& detail) {
  throw ERegistryException(WithDetail("Failed to get data for " + Quoted(name), detail));
}

void RaiseWriteFailed(const std::string& name, const std::string& detail) {
  throw ERegistryException(WithDetail("Failed to set data for " + Quoted(name), detail));
}

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  // The old key goes first, so a failed open leaves none. Clearing the reason keeps a stale one
  // from outliving a successful open; OpenUserKey fills it in on failure.
  key_.reset();
  whyNotOpen_.clear();
  key_ = OpenUserKey(key, canCreate, &whyNotOpen_);
  return key_ != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) {
  // Each read checks for a key first and raises "Failed to get data" with the open failure's
  // reason rather than use a null key; writes do the same with "Failed to set data".
  if (!key_) RaiseReadFailed(name, NoKey(whyNotOpen_));
  return key_->ValueExists(name);
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  if (!key_) RaiseReadFailed(name, NoKey(whyNotOpen_));
  return key_->ReadInteger(name);
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!key_) RaiseReadFailed(name, NoKey(whyNotOpen_));
  return key_->ReadString(name);
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  if (!key_) RaiseWriteFailed(name, NoKey(whyNotOpen_));
  key_->WriteInteger(name, value);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (!key_) RaiseWriteFailed(name, NoKey(whyNotOpen_));
  key_->WriteString(name, value);
}

void TRegistry::CloseKey() {
  key_.reset();
  whyNotOpen_.clear();
}

}  // namespace platform
