#pragma once

#include <optional>
#include <string>

// What a browser host knows of its page's loading, from the engine's load
// events: the current document's address, and which finished loads its
// owner hears of as completed documents. Kept apart from WebKit so that the
// rules can be tested on their own.
class LoadState {
 public:
  // The owner asked for `address`.
  void Requested(const std::string& address);
  // A load began. Until it commits, the current document stays what it was.
  void Started();
  // The load's document replaced the old one; `address` is current now.
  void Committed(const std::string& address);
  // The load failed. The engine then loads its error page as a load of its
  // own, which completes for the owner; the failed one does not.
  void Failed();
  // A load ended with the document at `address`. Answers whether the owner
  // hears of it as a completed document.
  bool Finished(const std::string& address);
  // The current document's address changed without a load (a fragment,
  // history.pushState). Ignored while a load is on its way, when the
  // engine's address is the coming document's.
  void AddressChanged(const std::string& address);
  // The view is gone: everything starts over.
  void Reset();

  // The current document's address; empty before the first one committed.
  std::string Location() const { return document_.value_or(""); }
  // What to load when the page's web process ended under it: the address
  // the owner asked for while that load has not committed, else the current
  // document's; empty when there is neither.
  std::string AddressToRestore() const;

 private:
  std::optional<std::string> document_;       // the current document's address
  std::optional<std::string> lastRequested_;  // the latest address the owner asked for
  bool provisional_ = false;                  // a load started and has not committed
  bool failed_ = false;                       // the load that ends next failed
  bool awaitingRequest_ = false;              // the address asked for has not committed
};
