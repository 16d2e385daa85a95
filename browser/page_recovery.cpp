#include "page_recovery.h"

#include <algorithm>

namespace {

constexpr char kBlank[] = "about:blank";

std::string Seconds(int seconds) { return std::to_string(seconds); }

}  // namespace

std::string FailureLogText(const PageFailure& failure, int limitSeconds) {
  std::string text;
  switch (failure.kind) {
    case PageFailureKind::kRefused: text = "connection refused"; break;
    case PageFailureKind::kUnreachable: text = "server unreachable"; break;
    case PageFailureKind::kNameNotResolved: text = "server name not resolved"; break;
    case PageFailureKind::kTls: text = "secure connection (TLS) failed"; break;
    case PageFailureKind::kNoAnswer:
      text = "no answer within " + Seconds(limitSeconds) + " s";
      break;
    case PageFailureKind::kStalled:
      text = "the page did not arrive whole within " + Seconds(limitSeconds) + " s";
      break;
    case PageFailureKind::kHttpStatus:
      text = "HTTP status " + std::to_string(failure.httpStatus);
      break;
    case PageFailureKind::kNoNetwork: text = "no network"; break;
    case PageFailureKind::kOther: text = "the page could not be loaded"; break;
  }
  if (!failure.detail.empty()) text += " (" + failure.detail + ")";
  return text;
}

std::string FailurePlayerText(const PageFailure& failure, int limitSeconds) {
  switch (failure.kind) {
    case PageFailureKind::kRefused: return "服务器拒绝了连接";
    case PageFailureKind::kUnreachable: return "服务器无法访问";
    case PageFailureKind::kNameNotResolved: return "找不到服务器的地址";
    case PageFailureKind::kTls: return "安全连接失败";
    case PageFailureKind::kNoAnswer: return "服务器在 " + Seconds(limitSeconds) + " 秒内没有响应";
    case PageFailureKind::kStalled: return "页面在 " + Seconds(limitSeconds) + " 秒内没有传完";
    case PageFailureKind::kHttpStatus:
      return "服务器返回了错误 " + std::to_string(failure.httpStatus);
    case PageFailureKind::kNoNetwork: return "网络不可用";
    case PageFailureKind::kOther: break;
  }
  return "页面无法打开";
}

void PageRecovery::LoadStarted(const std::string& address, Millis now) {
  if (address == kBlank) {
    // Owners load the blank page before their address; it cannot fail, and
    // it is not the page that they wait for.
    if (state_ != State::kOffline) state_ = State::kIdle;
    return;
  }
  address_ = address;
  startedAt_ = now;
  state_ = State::kLoading;
}

void PageRecovery::Committed() {
  if (state_ != State::kLoading) return;
  state_ = State::kCommitted;
  offlinePageCurrent_ = false;
}

PageRecovery::Action PageRecovery::MainDocumentArrived() {
  // A main document that failed (an error status turned away) ends without
  // a commit; only a committed one has arrived.
  if (state_ != State::kCommitted) return Action::kNone;
  state_ = State::kArrived;
  return Shown();
}

PageRecovery::Action PageRecovery::Finished() {
  if (!Tracking()) return Action::kNone;
  if (state_ == State::kLoading && offlinePageCurrent_) {
    // The load ended without a document (a download, say): the offline page
    // still shows, and the next retry stays due.
    state_ = State::kOffline;
    return Action::kNone;
  }
  state_ = State::kLoaded;
  // The owner hears of the first load's completed document itself.
  firstLoadSettled_ = true;
  return Shown();
}

PageRecovery::Action PageRecovery::Shown() {
  if (failures_ == 0) return Action::kNone;
  failures_ = 0;
  return Action::kRecovered;
}

PageRecovery::Action PageRecovery::Failed(const PageFailure& failure, Millis now) {
  if (!Tracking()) return Action::kNone;
  failure_ = failure;
  failedAt_ = now;
  ++failures_;
  state_ = State::kOffline;
  // The offline page stands in for the first load too.
  firstLoadSettled_ = true;
  const bool shows = offlinePageCurrent_;
  offlinePageCurrent_ = true;
  return shows ? Action::kUpdateOffline : Action::kShowOffline;
}

PageRecovery::Action PageRecovery::Tick(Millis now) {
  const std::optional<Millis> due = Deadline();
  if (!due || now < *due) return Action::kNone;
  switch (state_) {
    case State::kLoading: return Failed({PageFailureKind::kNoAnswer, 0, ""}, now);
    case State::kCommitted: return Failed({PageFailureKind::kStalled, 0, ""}, now);
    case State::kArrived: firstLoadSettled_ = true; return Action::kFirstLoadSettled;
    case State::kOffline:
      // Should the retry never start, the next one is due after the same
      // wait.
      failedAt_ = now;
      return Action::kRetry;
    case State::kIdle:
    case State::kLoaded: break;
  }
  return Action::kNone;
}

PageRecovery::Action PageRecovery::RetryNow(Millis now) {
  if (state_ != State::kOffline) return Action::kNone;
  failedAt_ = now;
  return Action::kRetry;
}

PageRecovery::Millis PageRecovery::RetryDelay() const {
  const int doublings = std::clamp(failures_ - 1, 0, 16);
  return std::min(kFirstRetryDelay << doublings, kLongestRetryDelay);
}

std::optional<PageRecovery::Millis> PageRecovery::Deadline() const {
  switch (state_) {
    case State::kLoading:
    case State::kCommitted: return startedAt_ + timeLimit_;
    case State::kArrived:
      if (firstLoad_ == FirstLoad::kSettlesAtLimit && !firstLoadSettled_) {
        return startedAt_ + timeLimit_;
      }
      return std::nullopt;
    case State::kOffline: return failedAt_ + RetryDelay();
    case State::kIdle:
    case State::kLoaded: break;
  }
  return std::nullopt;
}
