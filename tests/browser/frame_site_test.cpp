#include "browser/frame_site.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The rule is injected: each front end brings its own public suffix list.
// This one answers as the list does for the hosts below and, as it does,
// nothing for addresses, single labels and public suffixes.
std::string ListedDomain(const std::string& host) {
  static const std::map<std::string, std::string> kDomains = {
      {"example.com", "example.com"},         {"game.example.com", "example.com"},
      {"www.example.com", "example.com"},     {"pay.example.com", "example.com"},
      {"ads.example.net", "example.net"},     {"example.co.uk", "example.co.uk"},
      {"a.example.co.uk", "example.co.uk"},   {"b.example.co.uk", "example.co.uk"},
      {"other.co.uk", "other.co.uk"},         {"evil.co.uk", "evil.co.uk"},
  };
  const auto found = kDomains.find(host);
  return found == kDomains.end() ? "" : found->second;
}

TEST(FrameSite, SameSiteIsTheSchemeAndTheRegistrableDomain) {
  const struct {
    const char* origin;
    const char* other;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:9090", true},  // ports do not count
      {"http://127.0.0.1:8080", "http://localhost:8080", false},
      {"http://localhost", "http://LOCALHOST", true},
      {"https://game.example.com", "https://www.example.com", true},
      {"https://example.com", "https://pay.example.com:8443", true},
      {"http://game.example.com", "https://game.example.com", false},
      {"https://game.example.com", "https://ads.example.net", false},
      {"https://a.example.co.uk", "https://b.example.co.uk", true},
      {"https://example.co.uk", "https://other.co.uk", false},
      {"https://co.uk", "https://evil.co.uk", false},  // a public suffix is no one's site
      {"http://[::1]:80", "http://[::1]:81", true},
      {"http://[::1]", "http://127.0.0.1", false},
      {"null", "null", false},
      {"null", "http://127.0.0.1", false},
      {"file://", "file://", false},
      {"ftp://example.com", "ftp://example.com", false},
      {"", "", false},
      {"http://", "http://", false},
      {"http://user@example.com", "http://example.com", false},
      {"http://example.com/path", "http://example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " ~ " + c.other);
    EXPECT_EQ(SameSite(c.origin, c.other, ListedDomain), c.same);
    EXPECT_EQ(SameSite(c.other, c.origin, ListedDomain), c.same);
  }
}

TEST(FrameSite, TheTopDocumentAlwaysCallsAFrameOnlyFromTheTopDocumentsSite) {
  const std::string top = "http://127.0.0.1:8080";
  const struct {
    CallingDocument document;
    const char* origin;
    bool may;
  } cases[] = {
      {CallingDocument::kTopDocument, "http://127.0.0.1:8080", true},
      // The offline page has an opaque origin; it is still the top document.
      {CallingDocument::kTopDocument, "null", true},
      {CallingDocument::kFrame, "http://127.0.0.1:8080", true},
      {CallingDocument::kFrame, "http://127.0.0.1:9999", true},
      {CallingDocument::kFrame, "http://localhost:8080", false},
      {CallingDocument::kFrame, "null", false},  // a sandboxed or data: frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(MayCallExternalObject(c.document, c.origin, top, ListedDomain), c.may);
  }
}

}  // namespace
