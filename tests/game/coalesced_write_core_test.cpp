/*
 * Checks that a burst of offered values ends in at most one write, that of its last value, and
 * that a value already stored causes none. RunBurst plays the owner's part: offer every value,
 * take what is due, report it as stored. One CoalescedWrite lives through the whole table, so the
 * order of the rows matters.
 */
#include "game/coalesced_write.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Offers each value of a burst in turn, then lets the timer fire; answers
// what was written and how often the timer was armed.
struct BurstResult {
  std::optional<std::string> written;
  int timersArmed = 0;
};
BurstResult RunBurst(CoalescedWrite& write, const std::vector<std::string>& values) {
  BurstResult result;
  for (const std::string& value : values) result.timersArmed += write.Offer(value) ? 1 : 0;
  result.written = write.TakeDue();
  // When nothing was due, nothing is reported, and the stored value stays what it was.
  if (result.written) write.Stored(*result.written);
  return result;
}

TEST(CoalescedWrite, ABurstWritesItsLastValueOnceAndUnchangedValuesNotAtAll) {
  CoalescedWrite write;
  const struct {
    const char* name;
    std::vector<std::string> burst;
    std::optional<std::string> written;
    int timersArmed;
  } steps[] = {
      {"the first value is written", {"a"}, "a", 1},
      {"the same value again writes nothing and arms nothing", {"a", "a"}, std::nullopt, 0},
      {"a burst ends in its last value, one timer", {"b", "c", "d"}, "d", 1},
      {"a burst that returns to the stored value writes nothing", {"e", "d"}, std::nullopt, 1},
      {"a changed value after all that", {"f"}, "f", 1},
  };
  // With "d" stored, the burst "e", "d" arms the timer for "e" but has nothing left to write when
  // it fires.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const BurstResult result = RunBurst(write, step.burst);
    EXPECT_EQ(result.written, step.written);
    EXPECT_EQ(result.timersArmed, step.timersArmed);
    EXPECT_FALSE(write.Pending());
  }
  EXPECT_EQ(write.TakeDue(), std::nullopt) << "nothing pending, nothing due";
}

TEST(CoalescedWrite, AValueReadFromTheFileCountsAsWritten) {
  CoalescedWrite write;
  write.Stored("player");
  EXPECT_FALSE(write.Offer("player"));
  EXPECT_EQ(write.TakeDue(), std::nullopt);
}

}  // namespace
