#pragma once

#include <optional>
#include <string>

// A value that page script may set again and again (the last login name) and
// that is kept in a file: a burst of new values ends in one write of the
// last one, and a value equal to the one written last is not written again.
// The owner runs a timer: `Offer` says when to arm it, and when it fires the
// owner writes what `TakeDue` gives.
class CoalescedWrite {
 public:
  // Takes `value`. True when the owner should arm its timer: this value
  // starts a burst. A value equal to what was written last, with nothing
  // pending, changes nothing.
  bool Offer(std::string value);

  // The value to write now, if any: the last one offered, unless it equals
  // what was written last. Nothing is pending afterwards.
  std::optional<std::string> TakeDue();

  // The value now in the file (after a write, or read from it); later
  // offers of the same value are not written.
  void Stored(std::string value) { stored_ = std::move(value); }

  bool Pending() const { return pending_.has_value(); }

 private:
  std::optional<std::string> stored_;
  std::optional<std::string> pending_;
};
