#include "http_test_server.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// The few calls where Winsock and POSIX sockets differ. A socket is kept
// as an intptr_t, which holds either kind.
#ifdef _WIN32
constexpr intptr_t kNoSocket = static_cast<intptr_t>(INVALID_SOCKET);
constexpr int kNoSignal = 0;  // Winsock raises no signal on a closed peer
constexpr int kShutBoth = SD_BOTH;

void StartSockets() {
  // Several servers may be created in one process, possibly on different threads; Winsock is
  // started once for them.
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}
intptr_t NewSocket() {
  // The handle is kept from child processes: one that inherited a listening socket would hold the
  // port open after this process closed it. The POSIX version uses SOCK_CLOEXEC to the same end.
  return static_cast<intptr_t>(
      WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
}
intptr_t AcceptSocket(intptr_t listening) {
  return static_cast<intptr_t>(accept(static_cast<SOCKET>(listening), nullptr, nullptr));
}
void CloseSocket(intptr_t s) { closesocket(static_cast<SOCKET>(s)); }
bool Interrupted() { return false; }
// Whether `s` has something to read within `milliseconds`.
bool Readable(intptr_t s, int milliseconds) {
  WSAPOLLFD p{static_cast<SOCKET>(s), POLLIN, 0};
  return WSAPoll(&p, 1, milliseconds) > 0;
}
#else
constexpr intptr_t kNoSocket = -1;
// Sending to a client that has left then fails with an error instead of raising SIGPIPE, which
// would end the test process.
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutBoth = SHUT_RDWR;

void StartSockets() {}
intptr_t NewSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
intptr_t AcceptSocket(intptr_t listening) {
  return accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_CLOEXEC);
}
void CloseSocket(intptr_t s) { close(static_cast<int>(s)); }
bool Interrupted() { return errno == EINTR; }
bool Readable(intptr_t s, int milliseconds) {
  pollfd p{static_cast<int>(s), POLLIN, 0};
  return poll(&p, 1, milliseconds) > 0;
}
#endif

// Winsock counts in int where POSIX takes size_t.
long Receive(intptr_t s, char* buffer, size_t size) {
#ifdef _WIN32
  return recv(static_cast<SOCKET>(s), buffer, static_cast<int>(size), 0);
#else
  return recv(static_cast<int>(s), buffer, size, 0);
#endif
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool SendAll(intptr_t fd, const char* data, size_t size) {
  while (size > 0) {
    // One send may take less than was offered, so the loop moves on by what was taken. The cap of
    // 1 << 30 keeps the length within int, which Winsock expects.
    const long n = send(fd, data, static_cast<int>(std::min<size_t>(size, 1 << 30)), kNoSignal);
    if (n < 0 && Interrupted()) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The Content-Type of a served file, from its extension.
std::string ContentTypeOf(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".css", "text/css"},
      {".js", "text/javascript"},            {".png", "image/png"},
      {".txt", "text/plain"},                {".json", "application/json"},
  };
  for (const auto& [extension, type] : kTypes) {
    const std::string e = extension;
    if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) {
      return type;
    }
  }
  return "application/octet-stream";
}

// Sends the first `size` bytes of the file `in`. Read and sent piece by
// piece, as sendfile would raise SIGPIPE when the client has left.
bool SendFilePrefix(intptr_t fd, std::FILE* in, uint64_t size) {
  char buffer[65536];
  while (size > 0) {
    const size_t n = std::fread(buffer, 1, std::min<uint64_t>(size, sizeof buffer), in);
    // A file that ends before `size` bytes, having shrunk since it was measured, counts as
    // failure; going on would loop forever.
    if (n == 0) return false;
    if (!SendAll(fd, buffer, n)) return false;
    size -= n;
  }
  return true;
}

// Sends the first `size` bytes of `body` repeated without end.
bool SendRepeated(intptr_t fd, const std::string& body, uint64_t size) {
  // An empty body would give pieces of 0 bytes and never finish.
  if (body.empty()) return size == 0;
  while (size > 0) {
    // The last piece is cut to fit: "abc" with size 7 goes out as 3, 3 and 1 bytes.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, body.size()));
    if (!SendAll(fd, body.data(), piece)) return false;
    size -= piece;
  }
  return true;
}

// A socket listening on 127.0.0.1 at `port` (0: any free one), or -1. The
// port can be taken again at once after the socket is closed, while
// connections it accepted are still winding down.
intptr_t Listen(int port, int* boundPort) {
  StartSockets();
  const intptr_t fd = NewSocket();
  if (fd == kNoSocket) return kNoSocket;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  // With port 0 the system chooses the port during bind, so getsockname reads back the real one.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    CloseSocket(fd);
    return kNoSocket;
  }
  *boundPort = ntohs(address.sin_port);
  return fd;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  // Listening begins before the thread starts, so Url is valid, and clients can connect, as soon
  // as the constructor returns.
  listenFd_ = Listen(0, &port_);
  if (listenFd_ == kNoSocket) throw std::runtime_error("cannot listen on 127.0.0.1");
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a thread about to wait cannot miss the change between testing
    // its condition and going to sleep.
    stopping_ = true;
  }
  released_.notify_all();
  refusingApplied_.notify_all();
  // The accept thread uses the listening socket and adds connection threads, so it has to end
  // before the socket is closed and the list is taken.
  acceptThread_.join();
  if (listenFd_ != kNoSocket) CloseSocket(listenFd_);
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are joined outside the lock because Serve needs the mutex to finish.
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
}

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::SetRoute(const std::string& path, HttpTestRoute route) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an earlier route for the same path. A request that has already copied its route keeps
  // the old one.
  routes_[path] = std::move(route);
}

void HttpTestServer::SetBody(const std::string& path, const std::string& body, int status) {
  HttpTestRoute route;
  route.status = status;
  route.body = body;
  SetRoute(path, std::move(route));
}

void HttpTestServer::Redirect(const std::string& from, const std::string& to, int status) {
  HttpTestRoute route;
  route.status = status;
  route.location = to;
  SetRoute(from, std::move(route));
}

void HttpTestServer::RemoveRoute(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.erase(path);
}

void HttpTestServer::ServeFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = folder;
}

void HttpTestServer::Hold(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // `path` is matched without a query: holding "/a" also holds "/a?x=1".
  held_.insert(path);
}

void HttpTestServer::Release(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.erase(path);
  }
  released_.notify_all();
}

bool HttpTestServer::SetRefusing(bool refusing) {
  std::unique_lock<std::mutex> lock(mutex_);
  wantRefusing_ = refusing;
  listenFailed_ = false;
  // The accept thread does the switching; this call waits until it has. The answer is false when
  // the port could not be opened again or the server is stopping first.
  refusingApplied_.wait(lock, [&] { return refusing_ == refusing || listenFailed_ || stopping_; });
  return refusing_ == refusing;
}

// Runs on the accept thread with the mutex held. That thread is the one polling the socket, so it
// is not closed in the middle of a poll.
void HttpTestServer::ApplyRefusing() {
  if (wantRefusing_ == refusing_) return;
  if (wantRefusing_) {
    CloseSocket(listenFd_);
    listenFd_ = kNoSocket;
    refusing_ = true;
  } else {
    int port = 0;
    // Reopens the same port, so URLs handed out earlier work again.
    listenFd_ = Listen(port_, &port);
    refusing_ = listenFd_ == kNoSocket;
    listenFailed_ = listenFd_ == kNoSocket;
    // Dropping the wish after a failure keeps the accept loop from trying again on each round; the
    // next SetRefusing(false) makes a new attempt.
    if (listenFailed_) wantRefusing_ = true;
  }
  refusingApplied_.notify_all();
}

void HttpTestServer::WaitWhileHeld(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [&] { return stopping_ || held_.count(path) == 0; });
}

HttpTestRoute HttpTestServer::FindRoute(const std::string& path) const {
  HttpTestRoute route;
  auto found = routes_.find(path);
  // Needs the mutex held. Routes match the whole path with its query and go before files.
  // "/a.css?v=2" is looked up as such first, then as the file "/a.css" in the folder.
  if (found != routes_.end()) return found->second;
  const std::string file = path.substr(0, path.find('?'));
  struct stat info {};
  if (!folder_.empty() && file.find("..") == std::string::npos && file[0] == '/' &&
      stat((folder_ + file).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    route.bodyFile = folder_ + file;
    route.contentType = ContentTypeOf(file);
    return route;
  }
  route.status = 404;
  route.body = "not found\n";
  return route;
}

std::vector<std::string> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int HttpTestServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  // Counts exact matches, query included, so "/a?x=1" does not count towards "/a".
  for (const std::string& r : requests_) count += r == path ? 1 : 0;
  return count;
}

void HttpTestServer::AcceptLoop() {
  while (!stopping_) {
    intptr_t listening = kNoSocket;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ApplyRefusing();
      listening = listenFd_;
    }
    if (listening == kNoSocket) {
      // While refusing there is no socket to poll, so a short sleep paces the loop until it is
      // told to listen again.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // The 50 ms limit bounds how long a stop or a change of the refusing state goes unnoticed.
    if (!Readable(listening, 50)) continue;
    const intptr_t fd = AcceptSocket(listening);
    if (fd == kNoSocket) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread owns `fd` and closes it however Serve returns. Finished threads stay in the list
    // until the destructor joins them.
    connections_.emplace_back([this, fd] {
      Serve(fd);
      CloseSocket(fd);
    });
  }
}

void HttpTestServer::Stall(intptr_t fd) {
  while (!stopping_) {
    // What the client sends is read and dropped, as the read is how its leaving shows: it returns
    // 0 or an error then.
    if (!Readable(fd, 50)) continue;
    char buffer[256];
    if (Receive(fd, buffer, sizeof buffer) <= 0) return;
  }
}

void HttpTestServer::Serve(intptr_t fd) {
  // The request head; its body, if any, is not needed.
  std::string head;
  // Input may arrive in pieces, so the blank line is searched for in the text collected so far. A
  // head that reaches 64 KiB without one stops the reading.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (stopping_) return;
    if (!Readable(fd, 50)) continue;
    char buffer[4096];
    const long n = Receive(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
    // Not HTTP (a TLS client, say): nothing will ever end this head.
    if (head[0] < 'A' || head[0] > 'Z') return;
  }
  const size_t firstSpace = head.find(' ');
  const size_t secondSpace = head.find(' ', firstSpace + 1);
  if (firstSpace == std::string::npos || secondSpace == std::string::npos) return;
  // The text between the first two spaces is the target: "GET /a?x=1 HTTP/1.1" gives "/a?x=1".
  const std::string path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);

  HttpTestRoute route;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the hold, so a test can see that a held request has arrived.
    requests_.push_back(path);
  }
  WaitWhileHeld(path.substr(0, path.find('?')));
  if (stopping_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked up after the hold, so a test may change the route while the request waits. The copy
    // lets the response go out without the lock.
    route = FindRoute(path);
  }

  // Called without the mutex, so the callback may use the server's own methods. A route it sets
  // affects later requests, not this one.
  if (route.onRequest) route.onRequest();

  std::FILE* file = nullptr;
  // A repeat of 0 sends the body once; "ab" with repeat 3 makes 6 bytes.
  uint64_t size = route.repeat ? route.body.size() * route.repeat : route.body.size();
  if (!route.bodyFile.empty()) {
    struct stat info {};
    // A file that cannot be read closes the connection without any response.
    if (stat(route.bodyFile.c_str(), &info) != 0) return;
    file = std::fopen(route.bodyFile.c_str(), "rb");
    if (!file) return;
    size = static_cast<uint64_t>(info.st_size);
  }
  std::string response = "HTTP/1.1 " + std::to_string(route.status) + " " +
                         Reason(route.status) + "\r\n";
  // The full size is announced even when less will be sent, which is how the client can tell that
  // the body was cut or is stalling.
  if (route.sendLength) response += "Content-Length: " + std::to_string(size) + "\r\n";
  response += "Connection: close\r\n";
  if (!route.location.empty()) response += "Location: " + route.location + "\r\n";
  if (!route.contentType.empty()) response += "Content-Type: " + route.contentType + "\r\n";
  for (const auto& [name, value] : route.headers) response += name + ": " + value + "\r\n";
  response += "\r\n";

  using Behaviour = HttpTestRoute::Behaviour;
  const bool partial =
      route.behaviour == Behaviour::kCutMidBody || route.behaviour == Behaviour::kStallMidBody;
  // With sendBefore 10 and a body of 100 bytes, the header says 100 and 10 go out. The minimum
  // keeps a larger sendBefore from running past the body.
  const uint64_t send = partial ? std::min<uint64_t>(route.sendBefore, size) : size;
  bool ok = SendAll(fd, response.data(), response.size());
  if (ok && route.behaviour == Behaviour::kTrickle) {
    // One byte every 20 ms, so 50 bytes take about a second. Checking stopping_ lets the
    // destructor finish without waiting for the rest.
    for (uint64_t i = 0; ok && i < size && !stopping_; ++i) {
      ok = SendAll(fd, &route.body[i % route.body.size()], 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else if (ok) {
    ok = file ? SendFilePrefix(fd, file, send) : SendRepeated(fd, route.body, send);
  }
  if (file) std::fclose(file);
  // Keeps the connection open and silent after the partial body, where kCutMidBody goes straight
  // on to the shutdown.
  if (ok && route.behaviour == Behaviour::kStallMidBody) Stall(fd);
  // Ends both directions; the socket itself is closed by the thread that called Serve.
  shutdown(fd, kShutBoth);
}
