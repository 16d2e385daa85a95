#pragma once

#include <cstdint>
#include <string>

class TemporaryFile;

// One download of one address, over HTTP or HTTPS, into a local file or into
// memory.
//
// Success means the server's final answer (after redirects) had a status
// from 200 to 299 and its whole body arrived; an empty body is a success.
// Every failure - an address that does not parse, a host that cannot be
// reached, another status, a connection cut or stalled mid-body, a body
// larger than the bound, a transfer longer than its time limit, a local file
// that cannot be written - answers false and leaves no file at `localPath`.
// Bodies go to their file as they arrive, at most a megabyte held at a time,
// so memory stays flat whatever their size. Certificates are checked against
// the system's store. Proxies are the system's: on Linux from the environment
// (http_proxy, https_proxy, no_proxy), on Windows the player's settings.
class HttpDownloader {
 public:
  // A transfer that moves no byte for this long is given up.
  static constexpr long kDefaultStallSeconds = 60;
  // Unless SetLimits says otherwise, a body holds at most this many bytes
  // and a whole transfer lasts at most this long.
  static constexpr uint64_t kDefaultMaxBytes = 512ull * 1024 * 1024;
  static constexpr long kDefaultTotalSeconds = 10 * 60;

  void SetSource(const std::string& sourceUrl, const std::string& localPath) {
    sourceUrl_ = sourceUrl;
    localPath_ = localPath;
  }
  void SetStallTimeout(long seconds) { stallSeconds_ = seconds; }
  // A body larger than `maxBytes` is refused: from its Content-Length before
  // any of it is kept, else as soon as it grows past the bound, so that no
  // more than `maxBytes` ever reach the disk. A transfer still running after
  // `totalSeconds` is given up, however steadily it trickles.
  void SetLimits(uint64_t maxBytes, long totalSeconds) {
    maxBytes_ = maxBytes;
    totalSeconds_ = totalSeconds;
  }
  // Trusts the certificates in the PEM file at `path` instead of the
  // system's store. For tests, whose TLS server has a certificate made on
  // the spot; verification itself is never turned off.
  void SetCertificateAuthorities(const std::string& path) { caFile_ = path; }

  // Downloads into `localPath`: the body goes to a new file beside it, which
  // takes that name only once it is whole and on disk.
  bool Download();
  // Downloads into `file` at its current offset; the whole body is written
  // when this answers true. On failure what was written is left for the
  // caller, who drops the file.
  bool DownloadTo(TemporaryFile* file);
  // Downloads into `body`, for answers small enough to hold.
  bool DownloadToMemory(std::string* body);

  // Why the last download failed, in one line for stderr.
  const std::string& FailureReason() const { return why_; }

 private:
  struct Sink;
  bool Transfer(Sink* sink);

  std::string sourceUrl_;
  std::string localPath_;
  long stallSeconds_ = kDefaultStallSeconds;
  uint64_t maxBytes_ = kDefaultMaxBytes;
  long totalSeconds_ = kDefaultTotalSeconds;
  std::string caFile_;
  std::string why_;
};
