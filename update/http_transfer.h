#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The system's part of a download: one GET of one address over the
// system's HTTP stack (libcurl on Linux, WinHTTP on Windows), following
// redirects between http and https addresses, with the stall rule and the
// time limit applied. What the answer means (its status, its size bound,
// where its body goes) is decided by the sink, the same on every system.

// Receives the final answer, after redirects.
class HttpBodySink {
 public:
  virtual ~HttpBodySink() = default;
  // The final answer's status and the body length it announces (-1 when it
  // announces none), before any of its body. False ends the transfer.
  virtual bool Start(long status, int64_t announcedBytes) = 0;
  // The next piece of the body; false ends the transfer.
  virtual bool Take(const char* data, size_t size) = 0;
};

struct HttpTransferRequest {
  std::string url;
  // A transfer that moves no byte for this long is given up.
  long stallSeconds = 60;
  // A transfer still running after this long is given up.
  long totalSeconds = 600;
  // The PEM file whose certificates are trusted instead of the system's
  // store; empty for the system's store.
  std::string caFile;
  std::string userAgent;
};

enum class HttpTransferEnd {
  kComplete,  // the final answer arrived, as far as the connection tells
  kStopped,   // the sink ended the transfer
  kFailed,    // the address, the connection or the server failed
};

// Runs one transfer into `sink`. On kFailed `why` says what failed, in words
// that start with the address.
HttpTransferEnd RunHttpTransfer(const HttpTransferRequest& request, HttpBodySink* sink,
                                std::string* why);
