#include "http_downloader.h"

#include "update/http_transfer.h"

#include <memory>

#include "package/files.h"
#include "package/self_path.h"

namespace {

// The system hands a body over in small pieces (libcurl: at most 16 KiB).
// Gathered up to this size, they reach the file in 200 writes per 200 MB
// instead of 12,800: over a fast network the small writes cost more than the
// transfer itself.
constexpr size_t kGatherBytes = 1 << 20;

}  // namespace

// Where a body goes, and what the transfer learnt on the way. The rules on
// the answer are kept here, whichever system carries it.
struct HttpDownloader::Sink : HttpBodySink {
  TemporaryFile* file = nullptr;  // the body goes here, or else
  std::string* memory = nullptr;  // here
  uint64_t maxBytes = 0;
  uint64_t received = 0;
  long status = 0;
  int64_t announced = -1;
  bool started = false;
  bool tooLarge = false;
  std::string writeWhy;  // why the body could not be kept, empty when it could
  std::string gathered;  // body bytes not yet written to `file`

  bool GoodStatus() const { return status >= 200 && status <= 299; }

  bool Start(long answerStatus, int64_t announcedBytes) override {
    started = true;
    status = answerStatus;
    announced = announcedBytes;
    // An answer outside 2xx is not worth receiving. An announced length
    // over the bound ends the transfer before any of the body is kept.
    if (!GoodStatus()) return false;
    if (announced > 0 && static_cast<uint64_t>(announced) > maxBytes) {
      tooLarge = true;
      return false;
    }
    return true;
  }

  bool Take(const char* data, size_t size) override {
    // An answer without a length (or with a false one) is cut off at the
    // bound, before the piece that would cross it is kept.
    if (size > maxBytes - received) {
      tooLarge = true;
      return false;
    }
    received += size;
    if (memory) {
      memory->append(data, size);
      return true;
    }
    return Keep(data, size);
  }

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
  sink->maxBytes = maxBytes_;
  HttpTransferRequest request;
  request.url = sourceUrl_;
  request.stallSeconds = stallSeconds_;
  request.totalSeconds = totalSeconds_;
  request.caFile = caFile_;
  request.userAgent = BaseNameOf(SelfExecutablePath());
  const HttpTransferEnd end = RunHttpTransfer(request, sink, &why_);
  if (end == HttpTransferEnd::kFailed) return false;
  if (!sink->writeWhy.empty()) {
    why_ = sink->writeWhy;
  } else if (sink->tooLarge) {
    why_ = sourceUrl_ + ": the answer is larger than " + std::to_string(maxBytes_) + " bytes";
  } else if (!sink->started) {
    why_ = sourceUrl_ + ": the server gave no answer";
  } else if (!sink->GoodStatus()) {
    why_ = sourceUrl_ + " answered with status " + std::to_string(sink->status);
  } else if (end == HttpTransferEnd::kStopped) {
    why_ = sourceUrl_ + ": the transfer was stopped";
  } else if (sink->announced >= 0 && sink->received != static_cast<uint64_t>(sink->announced)) {
    // A connection closed early can look like the end of the body.
    why_ = sourceUrl_ + ": the connection ended after " + std::to_string(sink->received) +
           " of " + std::to_string(sink->announced) + " bytes";
  } else {
    return true;
  }
  return false;
}
