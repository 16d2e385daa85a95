/*
 * Drives PageRecovery with a made-up clock and checks the action it asks for, its state and its
 * next deadline. PageRecovery does not load or show anything itself here: the test plays the
 * owner, calling LoadStarted after a kRetry and passing in the time, so no test has to wait. One
 * deadline serves two purposes, the time limit of a running load and the moment of the next retry
 * while the offline page shows. A table covers the sequences of events, two shorter tests cover
 * the growing waits and the offline page's lifetime, and the last one covers the wording of
 * failures.
 */
#include "browser/page_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = PageRecovery::Action;
using State = PageRecovery::State;
using Kind = PageFailureKind;

enum class Event { kStart, kCommit, kArrive, kFinish, kFail, kTick, kRetryNow };

// Stands for an empty Deadline() in the tables; the times used are zero or more, so -1 cannot be
// mistaken for one.
constexpr int64_t kNoDeadline = -1;
// Time limit of one load, in milliseconds: the tables' 5 s retry wait is written as 5000.
constexpr int64_t kLimit = 15000;

// One event with its input and the action, state and deadline expected right after it. The
// functions below fill in what an event does not use, so a row shows just what matters.
struct Step {
  Event event;
  int64_t at = 0;            // the clock, for events that take it
  std::string address;       // kStart
  Kind kind = Kind::kOther;  // kFail
  Action action = Action::kNone;
  State state = State::kIdle;
  int64_t deadline = kNoDeadline;
};

// A tracked load goes to kLoading even from the offline state, with its deadline one limit after
// its start.
Step Start(int64_t at, const std::string& address, int64_t deadline) {
  return {Event::kStart, at, address, Kind::kOther, Action::kNone, State::kLoading, deadline};
}
// The blank page is no real load, so the expected state and deadline are the ones from before it.
Step StartBlank(State state, int64_t deadline) {
  return {Event::kStart, 0, "about:blank", Kind::kOther, Action::kNone, state, deadline};
}
// A commit does not extend the time limit: the deadline expected is still the one set at the
// start, so a slow document cannot gain time by committing late.
Step Commit(int64_t deadline) {
  return {Event::kCommit, 0, "", Kind::kOther, Action::kNone, State::kCommitted, deadline};
}
// Before a commit this changes nothing, because the body that arrived may belong to an error
// answer that is about to fail.
Step Arrive(Action action, State state, int64_t deadline) {
  return {Event::kArrive, 0, "", Kind::kOther, action, state, deadline};
}
// Reports kRecovered itself if the document's arrival has not already done so. A load that ends
// with no commit after a failure falls back to kOffline and to the retry time set earlier.
Step Finish(Action action, State state, int64_t deadline = kNoDeadline) {
  return {Event::kFinish, 0, "", Kind::kOther, action, state, deadline};
}
// The first failure asks for the offline page; one during a retry, with that page still current,
// asks for an update instead.
Step Fail(int64_t at, Kind kind, Action action, State state, int64_t deadline) {
  return {Event::kFail, at, "", kind, action, state, deadline};
}
// Acts once the time reaches the deadline: at 14999 a load started at 0 is still waiting, at 15000
// it has failed.
Step Tick(int64_t at, Action action, State state, int64_t deadline) {
  return {Event::kTick, at, "", Kind::kOther, action, state, deadline};
}
// Asks for a retry only in kOffline, and moves the next automatic retry a full wait ahead: at 30
// the deadline becomes 5030.
Step RetryNow(int64_t at, Action action, State state, int64_t deadline) {
  return {Event::kRetryNow, at, "", Kind::kOther, action, state, deadline};
}

const std::string kPage = "http://h/news.html";
const std::string kDead = "http://dead/";

// The waits can be followed in the failed-retry case. The failure at 100 sets a retry for 5100;
// that tick asks for it and sets 10100 in case no load starts. The retry started at 5100 fails at
// 5200, and the doubled wait gives 15200. The next one runs into its limit at 30200, and the third
// wait of 20000 gives 50200.
TEST(PageRecovery, EventsDecideTheOfflinePageTheRetriesAndTheFirstLoad) {
  using enum Action;
  using enum State;
  using FirstLoad = PageRecovery::FirstLoad;
  const struct {
    const char* name;
    // With kSettlesAtLimit the first load keeps its deadline after the main document arrives, and
    // reaching it gives kFirstLoadSettled once; with kUnbounded the deadline goes on arrival.
    FirstLoad firstLoad;
    std::vector<Step> steps;
    // Address of the last tracked load, expected even where nothing failed; empty when no load was
    // tracked.
    std::string failedAddress = kPage;
  } cases[] = {
      {"a page that arrives in time waits for nothing more",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Commit(kLimit), Arrive(kNone, kArrived, kNoDeadline),
        Finish(kNone, kLoaded)}},
      {"the blank page is not tracked",
       FirstLoad::kSettlesAtLimit,
       {StartBlank(kIdle, kNoDeadline),
        {Event::kCommit, 0, "", Kind::kOther, kNone, kIdle, kNoDeadline},
        Finish(kNone, kIdle),
        Start(10, kPage, 10 + kLimit)}},
      {"no commit within the limit: no answer, then a retry 5 s later that succeeds",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Tick(kLimit - 1, kNone, kLoading, kLimit),
        Tick(kLimit, kShowOffline, kOffline, kLimit + 5000),
        Tick(kLimit + 4999, kNone, kOffline, kLimit + 5000),
        Tick(kLimit + 5000, kRetry, kOffline, kLimit + 10000),
        Start(kLimit + 5000, kPage, 2 * kLimit + 5000), Commit(2 * kLimit + 5000),
        Arrive(kRecovered, kArrived, kNoDeadline), Finish(kNone, kLoaded)}},
      {"a failed retry while the offline page shows only updates it, and waits longer",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Fail(100, Kind::kRefused, kShowOffline, kOffline, 5100),
        Tick(5100, kRetry, kOffline, 10100), Start(5100, kPage, 5100 + kLimit),
        Fail(5200, Kind::kRefused, kUpdateOffline, kOffline, 15200),
        Tick(15200, kRetry, kOffline, 25200), Start(15200, kPage, 15200 + kLimit),
        Tick(15200 + kLimit, kUpdateOffline, kOffline, 15200 + kLimit + 20000)}},
      {"a document that commits but never arrives whole has stalled",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Commit(kLimit),
        Tick(kLimit, kShowOffline, kOffline, kLimit + 5000)}},
      {"an error status turns the document away before it commits",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Arrive(kNone, kLoading, kLimit),
        Fail(50, Kind::kHttpStatus, kShowOffline, kOffline, 5050)}},
      {"the first load settles at the limit when only subresources still load",
       FirstLoad::kSettlesAtLimit,
       {Start(0, kPage, kLimit), Commit(kLimit), Arrive(kNone, kArrived, kLimit),
        Tick(kLimit, kFirstLoadSettled, kArrived, kNoDeadline), Finish(kNone, kLoaded),
        Start(kLimit + 1000, kPage, 2 * kLimit + 1000), Commit(2 * kLimit + 1000),
        Arrive(kNone, kArrived, kNoDeadline)}},
      {"a first load that completes in time does not settle again",
       FirstLoad::kSettlesAtLimit,
       {Start(0, kPage, kLimit), Commit(kLimit), Arrive(kNone, kArrived, kLimit),
        Finish(kNone, kLoaded), Tick(kLimit, kNone, kLoaded, kNoDeadline)}},
      {"a first load that fails has settled with the offline page",
       FirstLoad::kSettlesAtLimit,
       {Start(0, kPage, kLimit), Fail(10, Kind::kRefused, kShowOffline, kOffline, 5010),
        Tick(5010, kRetry, kOffline, 10010), Start(5010, kPage, 5010 + kLimit),
        Commit(5010 + kLimit), Arrive(kRecovered, kArrived, kNoDeadline)}},
      {"other page areas wait for nothing once the main document is there",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Commit(kLimit), Arrive(kNone, kArrived, kNoDeadline),
        Tick(kLimit, kNone, kArrived, kNoDeadline)}},
      {"no retry while a load is in flight; the page's own navigation decides",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Fail(0, Kind::kRefused, kShowOffline, kOffline, 5000),
        Start(1000, kDead, 1000 + kLimit), RetryNow(1500, kNone, kLoading, 1000 + kLimit),
        Tick(5000, kNone, kLoading, 1000 + kLimit),
        Fail(2000, Kind::kNameNotResolved, kUpdateOffline, kOffline, 12000)},
       kDead},
      {"the retry button and the network ask for a retry only while offline",
       FirstLoad::kUnbounded,
       {RetryNow(0, kNone, kIdle, kNoDeadline), Start(0, kPage, kLimit),
        RetryNow(10, kNone, kLoading, kLimit),
        Fail(20, Kind::kRefused, kShowOffline, kOffline, 5020),
        RetryNow(30, kRetry, kOffline, 5030), Start(30, kPage, 30 + kLimit), Commit(30 + kLimit),
        Finish(kRecovered, kLoaded), RetryNow(40, kNone, kLoaded, kNoDeadline)}},
      {"a link to a dead server later gets the offline page for its own address",
       FirstLoad::kSettlesAtLimit,
       {Start(0, kPage, kLimit), Commit(kLimit), Arrive(kNone, kArrived, kLimit),
        Finish(kNone, kLoaded), Start(60000, kDead, 60000 + kLimit),
        Fail(60010, Kind::kRefused, kShowOffline, kOffline, 65010)},
       kDead},
      {"a load that ends without a document leaves the offline page and its retry",
       FirstLoad::kUnbounded,
       {Start(0, kPage, kLimit), Fail(0, Kind::kRefused, kShowOffline, kOffline, 5000),
        RetryNow(100, kRetry, kOffline, 5100), Start(100, kPage, 100 + kLimit),
        Finish(kNone, kOffline, 5100)}},
      {"failures and ends of loads nobody tracks change nothing",
       FirstLoad::kUnbounded,
       {Fail(0, Kind::kRefused, kNone, kIdle, kNoDeadline), Finish(kNone, kIdle),
        Tick(100000, kNone, kIdle, kNoDeadline)},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecovery recovery(kLimit, c.firstLoad);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      // Starts and commits return no action, so their rows expect kNone.
      Action action = Action::kNone;
      switch (step.event) {
        case Event::kStart: recovery.LoadStarted(step.address, step.at); break;
        case Event::kCommit: recovery.Committed(); break;
        case Event::kArrive: action = recovery.MainDocumentArrived(); break;
        case Event::kFinish: action = recovery.Finished(); break;
        case Event::kFail: action = recovery.Failed({step.kind, 0, ""}, step.at); break;
        case Event::kTick: action = recovery.Tick(step.at); break;
        case Event::kRetryNow: action = recovery.RetryNow(step.at); break;
      }
      // Compared as numbers so that a mismatch prints readable values; the enums have no text form
      // of their own here.
      EXPECT_EQ(static_cast<int>(action), static_cast<int>(step.action));
      EXPECT_EQ(static_cast<int>(recovery.GetState()), static_cast<int>(step.state));
      EXPECT_EQ(recovery.Deadline().value_or(kNoDeadline), step.deadline);
    }
    EXPECT_EQ(recovery.FailedAddress(), c.failedAddress);
  }
}

// The wait doubles from 5000 to 160000; the next doubling would be 320000 and is cut to 300000,
// where it stays.
TEST(PageRecovery, RetriesWaitTwiceAsLongEachTimeUpToFiveMinutesAndStartOverAfterSuccess) {
  PageRecovery recovery(kLimit, PageRecovery::FirstLoad::kUnbounded);
  std::vector<int64_t> waits;
  int64_t now = 0;
  recovery.LoadStarted(kPage, now);
  for (int failure = 0; failure < 9; ++failure) {
    // The first failure shows the offline page and later ones update it, so the check is just that
    // something is asked for.
    ASSERT_NE(recovery.Failed({Kind::kRefused, 0, ""}, now), Action::kNone);
    waits.push_back(*recovery.Deadline() - now);
    // Jumps straight to the retry time, so that the tick below must ask for a retry.
    now = *recovery.Deadline();
    ASSERT_EQ(recovery.Tick(now), Action::kRetry);
    // Without a new load the next failure would not stand for a failed retry. The load started in
    // the last round is the one that commits after the loop.
    recovery.LoadStarted(kPage, now);
  }
  EXPECT_EQ(waits, (std::vector<int64_t>{5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000,
                                         300000}));
  EXPECT_EQ(recovery.Failures(), 9);
  recovery.Committed();
  EXPECT_EQ(recovery.MainDocumentArrived(), Action::kRecovered);
  // The count that sets the wait goes back to zero on recovery, not on the retry's start or commit
  // alone.
  EXPECT_EQ(recovery.Failures(), 0);
  recovery.LoadStarted(kPage, now);
  recovery.Failed({Kind::kRefused, 0, ""}, now);
  EXPECT_EQ(*recovery.Deadline() - now, 5000) << "success starts the waits over";
}

// The offline page stays current through a retry, because it is still on screen until another
// document commits. That decides between kUpdateOffline and kShowOffline at the next failure.
TEST(PageRecovery, OfflinePageIsCurrentFromItsShowingUntilADocumentCommits) {
  PageRecovery recovery(kLimit, PageRecovery::FirstLoad::kUnbounded);
  EXPECT_FALSE(recovery.OfflinePageCurrent());
  recovery.LoadStarted(kPage, 0);
  EXPECT_EQ(recovery.Failed({Kind::kRefused, 0, ""}, 0), Action::kShowOffline);
  EXPECT_TRUE(recovery.OfflinePageCurrent());
  EXPECT_EQ(recovery.RetryNow(1), Action::kRetry);
  recovery.LoadStarted(kPage, 1);
  EXPECT_TRUE(recovery.OfflinePageCurrent()) << "the retry has not committed";
  recovery.Committed();
  EXPECT_FALSE(recovery.OfflinePageCurrent());
  // The retry began at 1, so its limit is 15001. It committed but did not arrive whole, which
  // makes the failure kStalled, and its half-loaded document has already replaced the offline
  // page.
  EXPECT_EQ(recovery.Tick(1 + kLimit), Action::kShowOffline)
      << "a stalled document is replaced, not updated";
  EXPECT_EQ(recovery.LastFailure().kind, Kind::kStalled);
}

// The log text adds the detail in brackets when there is one; the player's text leaves it out. The
// status number appears only for kHttpStatus.
TEST(PageFailureText, SaysWhyInWordsForTheLogAndThePlayer) {
  const struct {
    PageFailure failure;
    const char* log;
    const char* player;
  } cases[] = {
      {{Kind::kRefused, 0, "Could not connect to 127.0.0.1: Connection refused"},
       "connection refused (Could not connect to 127.0.0.1: Connection refused)",
       "服务器拒绝了连接"},
      {{Kind::kUnreachable, 0, ""}, "server unreachable", "服务器无法访问"},
      {{Kind::kNameNotResolved, 0, ""}, "server name not resolved", "找不到服务器的地址"},
      {{Kind::kTls, 0, ""}, "secure connection (TLS) failed", "安全连接失败"},
      {{Kind::kNoAnswer, 0, ""}, "no answer within 3 s", "服务器在 3 秒内没有响应"},
      {{Kind::kStalled, 0, ""},
       "the page did not arrive whole within 3 s",
       "页面在 3 秒内没有传完"},
      {{Kind::kHttpStatus, 502, ""}, "HTTP status 502", "服务器返回了错误 502"},
      {{Kind::kNoNetwork, 0, ""}, "no network", "网络不可用"},
      {{Kind::kOther, 0, "Unsupported URI"},
       "the page could not be loaded (Unsupported URI)",
       "页面无法打开"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // The 3 is the time limit in seconds, which appears in the texts for kNoAnswer and kStalled
    // and is ignored by the others.
    EXPECT_EQ(FailureLogText(c.failure, 3), c.log);
    EXPECT_EQ(FailurePlayerText(c.failure, 3), c.player);
  }
}

}  // namespace
