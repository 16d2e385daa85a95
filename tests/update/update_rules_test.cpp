/*
 * Tables of inputs and expected results for the text rules of an update: building the server's
 * URL, taking the file name from a path, and reading and comparing versions. The functions get
 * plain values and the tests share no state, so a rule can be changed by editing its row. Odd
 * inputs are listed with the exact result they must keep giving.
 */
#include <gtest/gtest.h>

#include "update/server_url.h"
#include "update/version_text.h"

namespace {

TEST(ServerUrl, BuildsSchemeHostPortAndPath) {
  const struct {
    const char* server;
    int32_t port;
    const char* path;
    const char* url;
  } cases[] = {
      {"update.example.com", 80, "/ver.txt", "http://update.example.com:80/ver.txt"},
      {"http://update.example.com", 8080, "/a/b.exe", "http://update.example.com:8080/a/b.exe"},
      {"HTTP://Update.example.com", 80, "/v", "HTTP://Update.example.com:80/v"},
      {"hTtP://x", 1, "", "hTtP://x:1"},
      {"http:/x", 80, "/v", "http://http:/x:80/v"},
      {"https://x", 443, "/v", "https://x:443/v"},
      {"HTTPS://Update.example.com", 8443, "/v", "HTTPS://Update.example.com:8443/v"},
      {"https:/x", 443, "/v", "http://https:/x:443/v"},
      {"ftp://x", 21, "/v", "http://ftp://x:21/v"},
      {"10.0.0.1", -1, "/v", "http://10.0.0.1:-1/v"},
      {"x", 80, "v", "http://x:80v"},
      {"", 80, "/v", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + std::to_string(c.port) + " " + c.path);
    EXPECT_EQ(BuildServerUrl(c.server, c.port, c.path), c.url);
  }
}

// Both slashes count as separators, whichever comes last. A path ending in one gives an empty
// name, and a path without any is returned whole.
TEST(ServerUrl, LastPathComponentIsTheTextAfterTheLastSeparator) {
  const struct {
    const char* path;
    const char* last;
  } cases[] = {
      {"/update/2024/launcher.exe", "launcher.exe"},
      {"update\\bin\\launcher.exe", "launcher.exe"},
      {"/mixed\\sep/last", "last"},
      {"/a/b\\", ""},
      {"launcher", "launcher"},
      {"", ""},
      {"/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LastPathComponent(c.path), c.last);
  }
}

// Empty parts between dots are skipped, so "..1...2.." reads as 1 and 2. Each part is read up to
// the first character that does not fit, a part without a leading number is 0, and values too
// large for 32 bits stop at the limits.
TEST(VersionText, ReadsTheFirstTwoPartsLikeAtoi) {
  const struct {
    const char* text;
    int32_t major, minor;
  } cases[] = {
      {"1.30", 1, 30},
      {"1.4", 1, 4},
      {"2.00", 2, 0},
      {"1.30.9", 1, 30},
      {"..1...2..", 1, 2},
      {" 3. +7", 3, 7},
      {"-1.-2", -1, -2},
      {"1a.2b", 1, 2},
      {"\xEF\xBB\xBF" "1.31", 0, 31},
      {"v2.1", 0, 1},
      {"99999999999.1", 2147483647, 1},
      {"-99999999999.1", -2147483647 - 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t major = 0, minor = 0;
    ParseVersion(c.text, &major, &minor);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
}

// 7 and 8 stand out from anything the texts contain, so a value left alone can be recognized. In
// ".5" the empty first part is skipped, so 5 becomes the major number and the minor keeps 8.
TEST(VersionText, MissingPartsKeepTheCallersValues) {
  const struct {
    const char* text;
    int32_t major, minor;
  } cases[] = {{"", 7, 8}, {"...", 7, 8}, {"5", 5, 8}, {".5", 5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t major = 7, minor = 8;
    ParseVersion(c.text, &major, &minor);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
}

TEST(VersionText, UpdateIsDueOnlyForALaterMajorOrMinor) {
  const struct {
    const char* installed;
    const char* server;
    bool newer;
  } cases[] = {
      {"1.30", "1.4", false},   // minor numbers compare as 30 and 4
      {"1.30", "1.31", true},
      {"1.30", "2.0", true},
      {"1.30", "2.00", true},
      {"1.30", "1.30", false},
      {"1.30", "1.30.9", false},  // a third part does not count
      {"1.30", "1.29", false},
      {"1.30", "0.99", false},
      {"1.30", "", false},
      {"1.30", "\xEF\xBB\xBF" "9.0", false},  // a byte-order mark reads as major 0
      {"0.1", "\xEF\xBB\xBF" "9.0", false},
      {"", "0.1", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " vs " + c.server);
    EXPECT_EQ(IsNewerVersion(c.installed, c.server), c.newer);
  }
}

}  // namespace
