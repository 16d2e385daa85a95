// The registrable domain by libsoup's public suffix list.
#include "browser/registrable_domain.h"

#include <gtest/gtest.h>

namespace {

TEST(RegistrableDomain, ComesFromThePublicSuffixList) {
  const struct {
    const char* host;
    const char* domain;
  } cases[] = {
      {"www.example.com", "example.com"},
      {"a.b.example.co.uk", "example.co.uk"},
      {"user.github.io", "user.github.io"},  // a suffix run by a company
      {"co.uk", ""},
      {"localhost", ""},
      {"127.0.0.1", ""},
      {"[::1]", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(RegistrableDomain(c.host), c.domain);
  }
}

}  // namespace
