/*
 * Runs one GET through libcurl and passes the answer to a sink. RunHttpTransfer sets up an easy
 * handle and blocks in easy_perform, while libcurl calls Context::Write for the pieces of the
 * body. The first piece makes Write call the sink's Start, with status and length, before Take
 * sees any data. A refusal by the sink is remembered in the Context, because libcurl reports it
 * merely as a write error.
 */
#include "update/http_transfer.h"

#include "update/posix/curl_library.h"

namespace {

// What libcurl's write callback needs to reach the sink.
struct Context {
  HttpBodySink* sink = nullptr;
  CURL* curl = nullptr;
  const CurlLibrary* library = nullptr;
  bool started = false;
  bool stopped = false;

  // Hands the final answer's status and length to the sink, once.
  bool Start() {
    started = true;
    long status = 0;
    // libcurl gives -1 for an unknown length, which is also what the sink expects for an answer
    // that announces none.
    curl_off_t announced = -1;
    library->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    library->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    stopped = !sink->Start(status, announced);
    return !stopped;
  }

  // Only the final answer's body arrives here: libcurl follows redirects
  // without passing their bodies on.
  static size_t Write(char* data, size_t size, size_t count, void* opaque) {
    auto* context = static_cast<Context*>(opaque);
    const size_t total = size * count;
    // A return value other than the piece's size makes libcurl abort the transfer, so 0 is how a
    // refusal gets through.
    if (!context->started && !context->Start()) return 0;
    if (!context->sink->Take(data, total)) {
      context->stopped = true;
      return 0;
    }
    return total;
  }
};

}  // namespace

HttpTransferEnd RunHttpTransfer(const HttpTransferRequest& request, HttpBodySink* sink,
                                std::string* why) {
  const CurlLibrary* c = LoadCurlLibrary(why);
  if (!c) return HttpTransferEnd::kFailed;
  CURL* curl = c->easy_init();
  if (!curl) {
    *why = "cannot start a transfer";
    return HttpTransferEnd::kFailed;
  }
  Context context;
  context.sink = sink;
  context.curl = curl;
  context.library = c;

  // libcurl writes here during the transfer, so the buffer has to live until the handle is cleaned
  // up.
  char curlError[CURL_ERROR_SIZE] = "";
  c->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  c->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  c->easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  c->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next option: a speed below 1 byte per second for stallSeconds ends the
  // transfer, while a slow but steady one goes on until CURLOPT_TIMEOUT.
  c->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  c->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
  c->easy_setopt(curl, CURLOPT_TIMEOUT, request.totalSeconds);
  c->easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (!request.caFile.empty()) c->easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
  if (!request.userAgent.empty()) {
    c->easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  }
  // Always the server's current file, never a cached copy on the way.
  curl_slist* headers = c->slist_append(nullptr, "Cache-Control: no-cache");
  c->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  c->easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  c->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Context::Write);
  c->easy_setopt(curl, CURLOPT_WRITEDATA, &context);

  const CURLcode result = c->easy_perform(curl);
  // An answer without a body never reached the write callback.
  if (result == CURLE_OK && !context.started) context.Start();
  c->easy_cleanup(curl);
  // The handle refers to this list without copying it, so the list goes after the handle.
  c->slist_free_all(headers);

  // Asked before `result`, since a refused piece also makes easy_perform fail and would pass for a
  // connection error. `why` is not set here: the sink knows the reason. A 404 without a body ends
  // here too when the sink refuses it, although `result` is CURLE_OK.
  if (context.stopped) return HttpTransferEnd::kStopped;
  if (result == CURLE_OK) return HttpTransferEnd::kComplete;
  *why = request.url + ": " + (curlError[0] ? curlError : c->easy_strerror(result));
  return HttpTransferEnd::kFailed;
}
