#pragma once

#include <string>

// One download of one address into one local file, over HTTP or HTTPS.
//
// Success means the server's final answer (after redirects) had a status
// from 200 to 299 and its whole body is on disk at `localPath`; an empty
// body gives an empty file. Every failure - an address that does not parse,
// a host that cannot be reached, another status, a connection cut or stalled
// mid-body, a local file that cannot be written - answers false and leaves
// no file at `localPath`. The body goes straight to disk, so memory stays
// flat whatever its size. Certificates are checked against the system's
// store; proxies come from the environment (http_proxy, https_proxy,
// no_proxy).
class HttpDownloader {
 public:
  // A transfer that moves no byte for this long is given up.
  static constexpr long kDefaultStallSeconds = 60;

  void SetSource(const std::string& sourceUrl, const std::string& localPath) {
    sourceUrl_ = sourceUrl;
    localPath_ = localPath;
  }
  void SetStallTimeout(long seconds) { stallSeconds_ = seconds; }

  bool Download();

  // Why the last download failed, in one line for stderr.
  const std::string& FailureReason() const { return why_; }

 private:
  std::string sourceUrl_;
  std::string localPath_;
  long stallSeconds_ = kDefaultStallSeconds;
  std::string why_;
};
