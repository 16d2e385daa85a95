#include "browser/restore_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RestoreBudget, ThreeLoadsWithinFiveMinutesThenNoneUntilTheOldestIsOlder) {
  const RestoreBudget::Millis minute = 60 * 1000;
  const struct {
    RestoreBudget::Millis at;
    bool granted;
  } steps[] = {
      {0, true},
      {1, true},
      {2 * minute, true},
      {2 * minute + 1, false},        // a fourth within five minutes of the first
      {5 * minute - 1, false},        // the first is not yet five minutes old
      {5 * minute, true},             // now it is: one place free
      {5 * minute + 1, true},         // the second's place
      {5 * minute + 2, false},
      {60 * minute, true},            // long after, all places are free again
  };
  RestoreBudget budget;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at);
    EXPECT_EQ(budget.Take(step.at), step.granted);
  }
  EXPECT_EQ(budget.Used(), 1u);
}

}  // namespace
