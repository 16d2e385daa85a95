/*
 * Sorts a navigation status into a failure kind for the offline page, first by HTTP range and then
 * by moniker code, and adds a short text with the number.
 */
#include "browser/win32/navigate_error.h"

#include <cstdio>

namespace {

// The URL moniker's error codes (urlmon.h), by value so that this stays a
// plain decision.
constexpr unsigned long kNoSession = 0x800C0003;
constexpr unsigned long kCannotConnect = 0x800C0004;
constexpr unsigned long kResourceNotFound = 0x800C0005;
constexpr unsigned long kConnectionTimeout = 0x800C000B;
constexpr unsigned long kSecurityProblem = 0x800C000E;
constexpr unsigned long kInvalidCertificate = 0x800C0019;

}  // namespace

PageFailure PageFailureFromNavigateError(long status) {
  PageFailure failure;
  char detail[48];
  // Moniker codes have their top bit set and are negative as a long, so they cannot fall into this
  // range.
  if (status >= 400 && status <= 999) {
    failure.kind = PageFailureKind::kHttpStatus;
    failure.httpStatus = static_cast<int>(status);
    std::snprintf(detail, sizeof detail, "HTTP status %ld", status);
    failure.detail = detail;
    return failure;
  }
  // The constants are unsigned, so the status is converted first: -2146697211 becomes 0x800C0005
  // and gives kNameNotResolved.
  const unsigned long code = static_cast<unsigned long>(status);
  switch (code) {
    case kNoSession: failure.kind = PageFailureKind::kNoNetwork; break;
    case kCannotConnect: failure.kind = PageFailureKind::kRefused; break;
    case kResourceNotFound: failure.kind = PageFailureKind::kNameNotResolved; break;
    case kConnectionTimeout: failure.kind = PageFailureKind::kNoAnswer; break;
    case kSecurityProblem:
    case kInvalidCertificate: failure.kind = PageFailureKind::kTls; break;
    default: failure.kind = PageFailureKind::kOther; break;
  }
  // This text takes 27 characters and the HTTP one fewer, so both fit `detail`.
  std::snprintf(detail, sizeof detail, "navigation error 0x%08lX", code);
  failure.detail = detail;
  return failure;
}
