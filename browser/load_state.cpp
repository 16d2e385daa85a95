#include "load_state.h"

#include <utility>

namespace {

constexpr char kBlank[] = "about:blank";

}  // namespace

void LoadState::Requested(const std::string& address) {
  lastRequested_ = address;
  awaitingRequest_ = true;
}

void LoadState::Started() { provisional_ = true; }

void LoadState::Committed(const std::string& address) {
  provisional_ = false;
  document_ = address;
  // The blank page that owners load first does not answer for the real
  // address asked for after it; anything else committing does (a redirect's
  // target, an error page, a page the document moved on to).
  if (address != kBlank || lastRequested_ == kBlank) awaitingRequest_ = false;
}

void LoadState::Failed() { failed_ = true; }

bool LoadState::Finished(const std::string& address) {
  provisional_ = false;
  const bool failed = std::exchange(failed_, false);
  // The blank page that owners load first is done with once they have asked
  // for their real address; in a fresh view it completes before that address
  // even starts, and must not count as the page.
  const bool blankLeftBehind =
      address == kBlank && lastRequested_ && *lastRequested_ != kBlank;
  return !failed && !blankLeftBehind;
}

void LoadState::AddressChanged(const std::string& address) {
  if (provisional_ || !document_) return;
  document_ = address;
}

std::string LoadState::AddressToRestore() const {
  if (awaitingRequest_ && lastRequested_) return *lastRequested_;
  return Location();
}

void LoadState::Reset() { *this = LoadState(); }
