/*
 * Keeps one pending value between Offer and TakeDue, dropping writes that would change nothing.
 */
#include "game/coalesced_write.h"

bool CoalescedWrite::Offer(std::string value) {
  const bool startsBurst = !pending_;
  if (startsBurst && stored_ == value) return false;
  pending_ = std::move(value);
  return startsBurst;
}

std::optional<std::string> CoalescedWrite::TakeDue() {
  std::optional<std::string> due = std::move(pending_);
  // A moved-from optional still holds a value, so Pending would stay true without this.
  pending_.reset();
  if (due && due == stored_) return std::nullopt;
  return due;
}
