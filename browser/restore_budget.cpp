/*
 * Keeps a sliding window of granted times; refusals go unrecorded, so they never prolong the wait.
 */
#include "restore_budget.h"

bool RestoreBudget::Take(Millis now) {
  while (!takenAt_.empty() && now - takenAt_.front() >= kPeriodMs) takenAt_.pop_front();
  if (takenAt_.size() >= kMost) return false;
  takenAt_.push_back(now);
  return true;
}
