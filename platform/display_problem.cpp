/*
 * Works out why no X display could be opened and puts it into words for the user. The probe reads
 * the environment, parses DISPLAY and tries a bare socket connection to the server it names; the
 * explanation then goes only by the facts gathered. The probe can block, since every connection
 * attempt may wait for its full time limit and a remote host's name is looked up first.
 */
#include "platform/display_problem.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// A connection that does not come within this time counts as no answer.
constexpr int kConnectWaitMs = 2000;

// The limit of six digits keeps the later atoi, and the port sum 6000 + number, well within an
// int.
bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Connects `fd` to `address`, waiting up to kConnectWaitMs; closes `fd`.
bool ConnectOnce(int fd, const sockaddr* address, socklen_t length) {
  // Callers pass the result of socket() straight in, so a failed one ends here as no answer.
  if (fd < 0) return false;
  // Without O_NONBLOCK, connect itself could wait far longer than the limit given to poll.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool connected = connect(fd, address, length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // A socket also turns writable when its connection fails, so SO_ERROR tells success from
    // refusal. A timeout (0) or a failed poll (-1) counts as not connected.
    connected = poll(&wait, 1, kConnectWaitMs) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  close(fd);
  return connected;
}

bool LocalServerAnswers(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  // X servers on Linux listen on an abstract socket of the same name too,
  // and some (XWayland in a sandbox) on that one alone.
  for (bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte, which the zeroed address already holds, so the
    // path is copied one byte further in.
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.c_str(), path.size());
    // The exact length matters: in an abstract name trailing zero bytes would count as part of the
    // name, and no server would match.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (ConnectOnce(socket(AF_UNIX, SOCK_STREAM, 0), reinterpret_cast<sockaddr*>(&address),
                    length)) {
      return true;
    }
  }
  return false;
}

bool TcpServerAnswers(const std::string& host, int number) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0) {
    return false;
  }
  bool answers = false;
  // A host may resolve to several addresses, IPv6 and IPv4 for example; the first that connects
  // settles it.
  for (addrinfo* a = found; a && !answers; a = a->ai_next) {
    answers = ConnectOnce(socket(a->ai_family, a->ai_socktype, a->ai_protocol), a->ai_addr,
                          a->ai_addrlen);
  }
  freeaddrinfo(found);
  return answers;
}

}  // namespace

std::optional<XDisplayAddress> ParseXDisplayName(const std::string& name) {
  std::string rest = name;
  bool forceLocal = false;
  if (rest.rfind("unix/", 0) == 0) {
    forceLocal = true;
    rest.erase(0, 5);
  } else if (rest.rfind("tcp/", 0) == 0) {
    rest.erase(0, 4);
  }
  // The last colon is the one that counts, because an IPv6 host holds colons itself: "::1:0" gives
  // host "::1" and display 0.
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string number = rest.substr(colon + 1);
  // The screen number is checked and then dropped: "box:10.1" leaves display 10, while "box:10."
  // is rejected for its empty screen.
  if (const size_t dot = number.find('.'); dot != std::string::npos) {
    if (!AllDigits(number.substr(dot + 1))) return std::nullopt;
    number.erase(dot);
  }
  if (!AllDigits(number)) return std::nullopt;
  XDisplayAddress address;
  address.number = std::atoi(number.c_str());
  address.host = rest.substr(0, colon);
  address.local = forceLocal || address.host.empty() || address.host == "unix";
  // A forced local name may still carry a host, which is discarded: "unix/box:1" becomes local
  // display 1.
  if (address.local) address.host.clear();
  return address;
}

// The checks run from the earliest obstacle to the last, so the final message is reached only when
// a server accepts connections; it presumes that opening the display has already failed.
std::string ExplainNoXDisplay(const DisplayFacts& facts) {
  if (!facts.display) {
    if (facts.waylandSession) {
      return "no X display: DISPLAY is not set, and this Wayland session runs no XWayland; the "
             "launcher needs X11 (turn XWayland on in the desktop's settings)";
    }
    return "no X display: DISPLAY is not set (start the launcher from a desktop session)";
  }
  const std::string display = "DISPLAY=" + *facts.display;
  if (!ParseXDisplayName(*facts.display)) return display + " does not name an X display";
  if (!facts.serverAnswers) {
    return "no X server answers at " + display + " (it is not running, or DISPLAY names another)";
  }
  return "the X server at " + display +
         " refused the connection: this user is not authorised to use it (check XAUTHORITY, or "
         "let the user in with xhost)";
}

bool XServerAnswers(const XDisplayAddress& address) {
  return address.local ? LocalServerAnswers(address.number)
                       : TcpServerAnswers(address.host, address.number);
}

DisplayFacts ProbeDisplay() {
  DisplayFacts facts;
  const char* display = std::getenv("DISPLAY");
  // An empty variable is treated like an unset one.
  if (display && *display) facts.display = display;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  facts.waylandSession = wayland && *wayland;
  if (facts.display) {
    if (std::optional<XDisplayAddress> address = ParseXDisplayName(*facts.display)) {
      facts.serverAnswers = XServerAnswers(*address);
    }
  }
  return facts;
}
