/*
 * Checks three steps in explaining why no X display could be opened: parsing the display name,
 * finding out whether a server answers there, and wording the cause. Parsing and wording are
 * tested on tables of plain values and need no X server. The probe is tested against a socket that
 * the test opens and closes itself, so it sees both answers for the same address.
 */
#include "platform/display_problem.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// A "unix" prefix makes the address local and drops any host after the slash, while "localhost"
// counts as a TCP host. A screen suffix is accepted but not kept, and needs digits: ":12.1" gives
// number 12, ":0." is refused.
TEST(DisplayProblem, DisplayNamesPointToALocalSocketOrATcpHost) {
  const struct {
    const char* name;
    bool valid;
    bool local;
    const char* host;
    int number;
  } cases[] = {
      {":0", true, true, "", 0},
      {":12.1", true, true, "", 12},
      {"unix:3", true, true, "", 3},
      {"unix/:4", true, true, "", 4},
      {"unix/somehost:5", true, true, "", 5},
      {"localhost:10.0", true, false, "localhost", 10},
      {"tcp/10.0.0.2:1", true, false, "10.0.0.2", 1},
      {"[::1]:2", true, false, "[::1]", 2},
      {"", false, false, "", 0},
      {"wayland-0", false, false, "", 0},
      {":", false, false, "", 0},
      {":x", false, false, "", 0},
      {":0.", false, false, "", 0},
      {":1.a", false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<XDisplayAddress> address = ParseXDisplayName(c.name);
    ASSERT_EQ(address.has_value(), c.valid);
    // A refused name has no address to look into; the remaining columns of its row are only
    // fillers.
    if (!address) continue;
    EXPECT_EQ(address->local, c.local);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->number, c.number);
  }
}

TEST(DisplayProblem, TheExplanationNamesTheCause) {
  const struct {
    const char* name;
    DisplayFacts facts;
    const char* says;
  } cases[] = {
      {"nothing set", {std::nullopt, false, false}, "DISPLAY is not set"},
      {"Wayland alone", {std::nullopt, true, false}, "runs no XWayland"},
      {"not a display name", {"wayland-0", true, false}, "DISPLAY=wayland-0 does not name"},
      {"no server there", {":7", false, false}, "no X server answers at DISPLAY=:7"},
      {"server refuses", {":7", false, true}, "X server at DISPLAY=:7 refused the connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ExplainNoXDisplay(c.facts);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  // Only a server that answers can have refused.
  EXPECT_NE(ExplainNoXDisplay({":7", false, true}).find("XAUTHORITY"), std::string::npos);
  EXPECT_EQ(ExplainNoXDisplay({":7", false, false}).find("XAUTHORITY"), std::string::npos);
}

TEST(DisplayProblem, AServerAnswersOnlyWhereSomethingListens) {
  // A display number no test uses, with a listening socket made here.
  const int number = 9000 + static_cast<int>(getpid() % 900);
  XDisplayAddress address{true, "", number};
  // Asked before the socket exists, so that the later yes can only come from the socket made here.
  EXPECT_FALSE(XServerAnswers(address));
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Zeroing the structure leaves sun_path[0] as a null byte, which marks an abstract name on
  // Linux; the copy below therefore starts at index 1.
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  // The abstract name, as X servers on Linux use it beside the file.
  std::memcpy(where.sun_path + 1, path.c_str(), path.size());
  // Every byte within the length belongs to an abstract name, so the length must stop at its end.
  // For number 9123 the path has 20 bytes and the name takes 21 with the leading null;
  // sizeof(where) would bind a different, padded name.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&where),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
            0);
  ASSERT_EQ(listen(fd, 1), 0);
  EXPECT_TRUE(XServerAnswers(address));
  // An abstract name disappears with its last descriptor, so there is no file to unlink.
  close(fd);
  EXPECT_FALSE(XServerAnswers(address));
}

}  // namespace
