// What the browser control's NavigateError status means for the offline
// page: HTTP statuses and the URL moniker's error codes.
#include <gtest/gtest.h>

#include "browser/win32/navigate_error.h"

namespace {

TEST(NavigateErrorTest, StatusesBecomeFailureKinds) {
  const struct {
    long status;
    PageFailureKind kind;
    int httpStatus;
  } cases[] = {
      {404, PageFailureKind::kHttpStatus, 404},
      {503, PageFailureKind::kHttpStatus, 503},
      {static_cast<long>(0x800C0004), PageFailureKind::kRefused, 0},
      {static_cast<long>(0x800C0005), PageFailureKind::kNameNotResolved, 0},
      {static_cast<long>(0x800C000B), PageFailureKind::kNoAnswer, 0},
      {static_cast<long>(0x800C0003), PageFailureKind::kNoNetwork, 0},
      {static_cast<long>(0x800C000E), PageFailureKind::kTls, 0},
      {static_cast<long>(0x800C0019), PageFailureKind::kTls, 0},
      {static_cast<long>(0x800C0008), PageFailureKind::kOther, 0},
      {200, PageFailureKind::kOther, 0},
  };
  for (const auto& c : cases) {
    // The status prints as a signed decimal, so a moniker code shows up in a failure message as a
    // negative number: 0x800C0004 reads -2146697212.
    SCOPED_TRACE(c.status);
    const PageFailure failure = PageFailureFromNavigateError(c.status);
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.httpStatus, c.httpStatus);
    // Only the presence of the text is checked, not its wording. Every row needs some, including
    // 200 and the codes that end as kOther, where the kind alone says nothing about the cause.
    EXPECT_FALSE(failure.detail.empty());
  }
}

}  // namespace
