#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Why a page could not be shown.
enum class PageFailureKind {
  kRefused,          // the server refused the connection
  kUnreachable,      // the server or its network cannot be reached
  kNameNotResolved,  // the server's name is unknown
  kTls,              // the secure connection failed
  kNoAnswer,         // nothing of the page arrived within the time limit
  kStalled,          // the page began to arrive but did not finish within the limit
  kHttpStatus,       // the server answered with an error status
  kNoNetwork,        // the computer has no network
  kOther,            // anything else the engine reports
};

struct PageFailure {
  PageFailureKind kind = PageFailureKind::kOther;
  int httpStatus = 0;  // for kHttpStatus
  std::string detail;  // the engine's own words, for the log
};

// The failure in words: one line for the operator's log, and one short
// line for the player on the offline page. `limitSeconds` is the time
// limit the timeouts ran into.
std::string FailureLogText(const PageFailure& failure, int limitSeconds);
std::string FailurePlayerText(const PageFailure& failure, int limitSeconds);

// The failure and retry life of one page area, apart from WebKit so that it
// can be tested on its own. The host tells it what the page's main-frame
// loads do, with the time of a steady clock, and carries out what it
// answers; it asks it for the next deadline and calls `Tick` then.
//
// A load has `timeLimit` to commit and to receive its whole main document;
// else it fails. A failed load is replaced by the offline page, and the
// failed address is tried again 5, 10, 20, 40 ... seconds later, at most
// every 5 minutes, never while another load is in flight. A load whose main
// document arrives ends the failures. For the launcher's first page area,
// whose first load decides when the page areas show, that first load also
// counts as settled at the limit when its main document is there and only
// its subresources still load.
class PageRecovery {
 public:
  using Millis = int64_t;  // a reading of a steady clock, in milliseconds

  // The time limit when an owner gives none.
  static constexpr int kDefaultTimeLimitSeconds = 15;
  static constexpr Millis kFirstRetryDelay = 5000;
  static constexpr Millis kLongestRetryDelay = 300000;

  enum class FirstLoad { kUnbounded, kSettlesAtLimit };

  enum class State {
    kIdle,       // nothing tracked: no load yet, or the blank page
    kLoading,    // a load started and has not committed
    kCommitted,  // its document replaced the old one; the main document still arrives
    kArrived,    // the main document is there; subresources may still load
    kLoaded,     // the load finished
    kOffline,    // the offline page stands for the failed address; a retry is due
  };

  enum class Action {
    kNone,
    kShowOffline,       // load the offline page for `FailedAddress()`
    kUpdateOffline,     // the offline page shows already: give it the new reason
    kRetry,             // load `FailedAddress()` again
    kFirstLoadSettled,  // the first load counts as complete with what has loaded
    kRecovered,         // a page shows again after failures
  };

  PageRecovery(Millis timeLimit, FirstLoad firstLoad)
      : timeLimit_(timeLimit), firstLoad_(firstLoad) {}

  // A main-frame load of `address` began: the owner's, the page's own, or a
  // retry. The blank page is not tracked.
  void LoadStarted(const std::string& address, Millis now);
  void Committed();
  // The main document has arrived whole.
  Action MainDocumentArrived();
  // The load finished, its subresources included.
  Action Finished();
  // The load failed; `now` starts the wait for the retry.
  Action Failed(const PageFailure& failure, Millis now);
  // The deadline came (or passed).
  Action Tick(Millis now);
  // The player asked for a retry, or the network came back: answers kRetry
  // when the offline page shows and no load is in flight.
  Action RetryNow(Millis now);

  // When `Tick` is due next; none while nothing waits for time.
  std::optional<Millis> Deadline() const;

  State GetState() const { return state_; }
  // The address the offline page stands for.
  const std::string& FailedAddress() const { return address_; }
  const PageFailure& LastFailure() const { return failure_; }
  // Failures since the page last showed.
  int Failures() const { return failures_; }
  // The wait before the retry after the latest failure.
  Millis RetryDelay() const;
  // Whether the offline page is the current document.
  bool OfflinePageCurrent() const { return offlinePageCurrent_; }
  Millis TimeLimit() const { return timeLimit_; }

 private:
  bool Tracking() const {
    return state_ == State::kLoading || state_ == State::kCommitted || state_ == State::kArrived;
  }
  // The page shows: failures end.
  Action Shown();

  Millis timeLimit_;
  FirstLoad firstLoad_;
  State state_ = State::kIdle;
  std::string address_;
  Millis startedAt_ = 0;
  Millis failedAt_ = 0;
  PageFailure failure_;
  int failures_ = 0;
  bool firstLoadSettled_ = false;
  bool offlinePageCurrent_ = false;
};
