#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the server answers for one path.
struct HttpTestRoute {
  enum class Behaviour {
    kWhole,          // the whole answer, then the connection closes
    kCutMidBody,     // `sendBefore` bytes of the body, then the connection closes
    kStallMidBody,   // `sendBefore` bytes of the body, then nothing until the client leaves
    kTrickle,        // the body one byte at a time, 20 ms apart
  };
  int status = 200;
  std::string body;
  std::string bodyFile;  // when set, the body is this file's content
  std::string location;  // a Location header, for redirects
  std::string contentType;  // a Content-Type header when set
  // More header lines as they are sent (Cache-Control, say), in order.
  std::vector<std::pair<std::string, std::string>> headers;
  Behaviour behaviour = Behaviour::kWhole;
  size_t sendBefore = 0;
  // When not zero, the body is `body` this many times over, made while it is
  // sent, so that a test can offer a huge answer without holding it.
  uint64_t repeat = 0;
  // Without a Content-Length header the body ends where the connection does.
  bool sendLength = true;
  // Runs on the connection's thread once the request has arrived, before
  // the answer goes out.
  std::function<void()> onRequest;
};

// A small HTTP/1.1 server on 127.0.0.1 at a free port, for tests and
// measurements. It answers GET requests from a table of routes, then from the
// files of a folder when one is served (404 for any other path), one thread
// per connection, and closes every connection after one answer. It stops,
// ending stalled and held answers, when destroyed.
class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;

  void SetRoute(const std::string& path, HttpTestRoute route);
  void SetBody(const std::string& path, const std::string& body, int status = 200);
  void Redirect(const std::string& from, const std::string& to, int status = 302);
  void RemoveRoute(const std::string& path);
  // Paths without a route are answered from the file at `folder` + path (the
  // query left out), with a Content-Type for the usual web file types.
  void ServeFolder(const std::string& folder);

  // Requests for `path` (the query left out) are recorded at once but answered
  // only after Release, so that a test can look at a client waiting for them.
  void Hold(const std::string& path);
  void Release(const std::string& path);

  // Refusing, the server stops listening: new connections are refused as by
  // a server that is down, while answers under way go on. Listening again
  // takes the same port. Returns once the change is made; false when the
  // port could not be taken again.
  bool SetRefusing(bool refusing);

  // The paths requested so far, in order.
  std::vector<std::string> Requests() const;
  int RequestCount(const std::string& path) const;

 private:
  void AcceptLoop();
  // Brings the listening socket in line with `wantRefusing_`; on the accept
  // thread, under `mutex_`.
  void ApplyRefusing();
  // `fd` is a socket, POSIX or Winsock.
  void Serve(intptr_t fd);
  // Waits until the peer closes `fd` or the server stops.
  void Stall(intptr_t fd);
  // Waits while `path` is held and the server runs.
  void WaitWhileHeld(const std::string& path);
  // The route for `path` from the table or the served folder.
  HttpTestRoute FindRoute(const std::string& path) const;

  intptr_t listenFd_ = -1;
  int port_ = 0;
  bool wantRefusing_ = false;
  bool refusing_ = false;
  bool listenFailed_ = false;
  std::condition_variable refusingApplied_;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::map<std::string, HttpTestRoute> routes_;
  std::string folder_;
  std::set<std::string> held_;
  std::condition_variable released_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
};
