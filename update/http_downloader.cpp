#include "http_downloader.h"

#include "update/curl_library.h"

#include <memory>

#include "package/files.h"
#include "package/self_path.h"

namespace {

// libcurl hands a body over in pieces of at most 16 KiB. Gathered up to this
// size, they reach the file in 200 writes per 200 MB instead of 12,800: over
// a fast network the small writes cost more than the transfer itself.
constexpr size_t kGatherBytes = 1 << 20;

}  // namespace

// Where a body goes, and what the transfer learnt on the way.
struct HttpDownloader::Sink {
  TemporaryFile* file = nullptr;  // the body goes here, or else
  std::string* memory = nullptr;  // here
  CURL* curl = nullptr;
  const CurlLibrary* library = nullptr;
  uint64_t maxBytes = 0;
  uint64_t received = 0;
  long status = 0;
  bool tooLarge = false;
  std::string writeWhy;  // why the body could not be kept, empty when it could
  std::string gathered;  // body bytes not yet written to `file`

  bool Keep(const char* data, size_t size) {
    if (gathered.size() + size > kGatherBytes && !WriteGathered()) return false;
    if (size >= kGatherBytes) return file->Write(data, size, &writeWhy);
    gathered.append(data, size);
    return true;
  }

  bool WriteGathered() {
    const bool ok = gathered.empty() || file->Write(gathered.data(), gathered.size(), &writeWhy);
    gathered.clear();
    return ok;
  }

  static size_t Write(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<Sink*>(context);
    const size_t total = size * count;
    // Only the final answer's body arrives here; one outside 2xx is not worth
    // receiving, so the transfer stops at its first byte.
    sink->library->easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &sink->status);
    if (sink->status < 200 || sink->status > 299) return 0;
    // An announced length over the bound ends the transfer at the first
    // piece; an answer without one (or with a false one) is cut off at the
    // bound, before the piece that would cross it is kept.
    curl_off_t announced = -1;
    sink->library->easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if ((announced > 0 && static_cast<uint64_t>(announced) > sink->maxBytes) ||
        total > sink->maxBytes - sink->received) {
      sink->tooLarge = true;
      return 0;
    }
    sink->received += total;
    if (sink->memory) {
      sink->memory->append(data, total);
      return total;
    }
    return sink->Keep(data, total) ? total : 0;
  }
};

bool HttpDownloader::Download() {
  why_.clear();
  std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(localPath_, 0600, &why_);
  if (!file) return false;
  // A failed transfer leaves nothing behind: the file goes with its object.
  if (!DownloadTo(file.get())) return false;
  return file->Sync(&why_) && file->CommitAs(localPath_, &why_);
}

bool HttpDownloader::DownloadTo(TemporaryFile* file) {
  Sink sink;
  sink.file = file;
  sink.gathered.reserve(kGatherBytes);
  if (!Transfer(&sink)) return false;
  if (sink.WriteGathered()) return true;
  why_ = sink.writeWhy;
  return false;
}

bool HttpDownloader::DownloadToMemory(std::string* body) {
  body->clear();
  Sink sink;
  sink.memory = body;
  const bool ok = Transfer(&sink);
  if (!ok) body->clear();
  return ok;
}

bool HttpDownloader::Transfer(Sink* sink) {
  why_.clear();
  const CurlLibrary* c = LoadCurlLibrary(&why_);
  if (!c) return false;
  sink->library = c;
  CURL* curl = c->easy_init();
  if (!curl) {
    why_ = "cannot start a transfer";
    return false;
  }
  sink->curl = curl;
  sink->maxBytes = maxBytes_;

  char curlError[CURL_ERROR_SIZE] = "";
  const std::string userAgent = BaseNameOf(SelfExecutablePath());
  c->easy_setopt(curl, CURLOPT_URL, sourceUrl_.c_str());
  c->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  c->easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  c->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  c->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  c->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds_);
  c->easy_setopt(curl, CURLOPT_TIMEOUT, totalSeconds_);
  c->easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (!caFile_.empty()) c->easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
  if (!userAgent.empty()) c->easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  // Always the server's current file, never a cached copy on the way.
  curl_slist* headers = c->slist_append(nullptr, "Cache-Control: no-cache");
  c->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  c->easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  c->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Sink::Write);
  c->easy_setopt(curl, CURLOPT_WRITEDATA, sink);

  const CURLcode result = c->easy_perform(curl);
  c->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &sink->status);
  c->easy_cleanup(curl);
  c->slist_free_all(headers);

  const bool goodStatus = sink->status >= 200 && sink->status <= 299;
  if (result == CURLE_OK && goodStatus) return true;
  if (!sink->writeWhy.empty()) {
    why_ = sink->writeWhy;
  } else if (sink->tooLarge) {
    why_ = sourceUrl_ + ": the answer is larger than " + std::to_string(maxBytes_) + " bytes";
  } else if ((result == CURLE_OK || result == CURLE_WRITE_ERROR) && !goodStatus) {
    why_ = sourceUrl_ + " answered with status " + std::to_string(sink->status);
  } else {
    why_ = sourceUrl_ + ": " + (curlError[0] ? curlError : c->easy_strerror(result));
  }
  return false;
}
