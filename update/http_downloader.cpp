#include "http_downloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "package/self_path.h"

namespace {

struct Transfer {
  CURL* curl = nullptr;
  int fd = -1;
  long status = 0;
  int writeError = 0;  // errno of a failed write, 0 when none failed
};

size_t WriteBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t total = size * count;
  // Only the final answer's body arrives here; one outside 2xx is not worth
  // receiving, so the transfer stops at its first byte.
  curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->status);
  if (transfer->status < 200 || transfer->status > 299) return 0;
  size_t done = 0;
  while (done < total) {
    ssize_t n = write(transfer->fd, data + done, total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      transfer->writeError = n < 0 ? errno : ENOSPC;
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  return total;
}

void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool HttpDownloader::Download() {
  why_.clear();
  InitializeCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) {
    why_ = "cannot start a transfer";
    return false;
  }
  Transfer transfer;
  transfer.curl = curl;
  transfer.fd = open(localPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (transfer.fd < 0) {
    why_ = "cannot create " + localPath_ + ": " + std::strerror(errno);
    curl_easy_cleanup(curl);
    return false;
  }

  char curlError[CURL_ERROR_SIZE] = "";
  const std::string userAgent = BaseNameOf(SelfExecutablePath());
  curl_easy_setopt(curl, CURLOPT_URL, sourceUrl_.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds_);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (!userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  // Always the server's current file, never a cached copy on the way.
  curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);

  bool ok = result == CURLE_OK && transfer.status >= 200 && transfer.status <= 299;
  if (!ok) {
    if (transfer.writeError != 0) {
      why_ = "cannot write " + localPath_ + ": " + std::strerror(transfer.writeError);
    } else if ((result == CURLE_OK || result == CURLE_WRITE_ERROR) &&
               (transfer.status < 200 || transfer.status > 299)) {
      why_ = sourceUrl_ + " answered with status " + std::to_string(transfer.status);
    } else {
      why_ = sourceUrl_ + ": " + (curlError[0] ? curlError : curl_easy_strerror(result));
    }
  }
  // On disk before anyone renames it into place.
  if (ok && fsync(transfer.fd) != 0) {
    why_ = "cannot write " + localPath_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (close(transfer.fd) != 0 && ok) {
    why_ = "cannot write " + localPath_ + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(localPath_.c_str());
  return ok;
}
