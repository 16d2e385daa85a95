#include "update/http_transfer.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "package/files.h"
#include "package/win32/wide_text.h"

namespace {

constexpr DWORD kConnectMilliseconds = 30 * 1000;
constexpr DWORD kMaxRedirects = 10;
constexpr DWORD kReadBytes = 256 * 1024;

// A WinHTTP handle, closed when it goes.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  ~InternetHandle() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

DWORD Milliseconds(long seconds) {
  return static_cast<DWORD>(std::clamp<long long>(seconds * 1000LL, 1, 0x7fffffff));
}

// WinHTTP's own errors have no text in the system's message table.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // what Wine's WinHTTP passes on from its socket
      return "timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server's name cannot be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "cannot connect to the server";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection was reset";
    case ERROR_WINHTTP_INVALID_URL:
      return "not a valid address";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "not an http or https address";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "too many redirects, or one to an address that is not http or https";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server's answer is not HTTP";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return "the server's certificate is not trusted";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "the TLS handshake failed";
    default: {
      const std::string text = SystemErrorText(error);
      return (text.empty() ? "" : text + " ") + "(error " + std::to_string(error) + ")";
    }
  }
}

// A store of the certificates in a PEM file, closed when it goes.
class CertificateFile {
 public:
  // Null, with the reason in `why`, when the file cannot be read or holds
  // no certificate.
  static std::unique_ptr<CertificateFile> Load(const std::string& path, std::string* why) {
    std::string pem;
    if (!ReadRegularFile(path, kMaxSmallFileBytes, &pem, why)) return nullptr;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (!store) return nullptr;
    auto file = std::unique_ptr<CertificateFile>(new CertificateFile(store));
    static const std::string kBegin = "-----BEGIN CERTIFICATE-----";
    static const std::string kEnd = "-----END CERTIFICATE-----";
    for (size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at + 1)) {
      const size_t end = pem.find(kEnd, at);
      if (end == std::string::npos) break;
      const std::string block = pem.substr(at, end + kEnd.size() - at);
      DWORD size = 0;
      if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        continue;
      }
      std::vector<BYTE> der(size);
      if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                               CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr) &&
          CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                           CERT_STORE_ADD_ALWAYS, nullptr)) {
        ++file->count_;
      }
    }
    if (file->count_ == 0) {
      *why = path + " holds no certificate";
      return nullptr;
    }
    return file;
  }
  ~CertificateFile() { CertCloseStore(store_, 0); }

  // Whether the chain of `certificate` ends at one of the file's
  // certificates with no fault but an unknown root.
  bool Trusts(PCCERT_CONTEXT certificate) const {
    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof parameters;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, store_, &parameters, 0, nullptr,
                                 &chain)) {
      return false;
    }
    constexpr DWORD kAllowed = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                               CERT_TRUST_IS_OFFLINE_REVOCATION;
    bool trusted = false;
    if (chain->cChain > 0 && (chain->TrustStatus.dwErrorStatus & ~kAllowed) == 0) {
      const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
      PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
      PCCERT_CONTEXT found = CertFindCertificateInStore(store_, X509_ASN_ENCODING, 0,
                                                        CERT_FIND_EXISTING, root, nullptr);
      trusted = found != nullptr;
      if (found) CertFreeCertificateContext(found);
    }
    CertFreeCertificateChain(chain);
    return trusted;
  }

 private:
  explicit CertificateFile(HCERTSTORE store) : store_(store) {}
  HCERTSTORE store_;
  int count_ = 0;
};

// How a session reaches the network: directly, through a named proxy, or
// as WinHTTP's own setting for the machine says.
struct ProxyChoice {
  DWORD accessType = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  std::wstring proxy;
  std::wstring bypass;
};

// The player's proxy for `url`: the one their automatic configuration (a
// script, or discovery on the network) gives for the address, else the one
// named in their Internet options, else WinHTTP's setting for the machine.
// It is chosen before the session opens, as Wine's WinHTTP takes a proxy
// for a whole session only; the proxy found for the first address also
// carries the redirects.
ProxyChoice PlayersProxy(const std::wstring& url, const std::wstring& agent) {
  ProxyChoice choice;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return choice;
  bool chosen = false;
  if (settings.fAutoDetect || settings.lpszAutoConfigUrl) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (settings.lpszAutoConfigUrl) {
      options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = settings.lpszAutoConfigUrl;
    }
    if (settings.fAutoDetect) {
      options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    InternetHandle probe(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    WINHTTP_PROXY_INFO found{};
    if (probe && WinHttpGetProxyForUrl(probe.get(), url.c_str(), &options, &found)) {
      chosen = true;
      if (found.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && found.lpszProxy) {
        choice = {WINHTTP_ACCESS_TYPE_NAMED_PROXY, found.lpszProxy,
                  found.lpszProxyBypass ? found.lpszProxyBypass : L""};
      } else {
        choice.accessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
      }
    }
    if (found.lpszProxy) GlobalFree(found.lpszProxy);
    if (found.lpszProxyBypass) GlobalFree(found.lpszProxyBypass);
  }
  if (!chosen && settings.lpszProxy) {
    choice = {WINHTTP_ACCESS_TYPE_NAMED_PROXY, settings.lpszProxy,
              settings.lpszProxyBypass ? settings.lpszProxyBypass : L""};
  }
  for (wchar_t* text : {settings.lpszAutoConfigUrl, settings.lpszProxy, settings.lpszProxyBypass}) {
    if (text) GlobalFree(text);
  }
  return choice;
}

// The status of the answer in hand, 0 when it has none.
long StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return 0;
  }
  return static_cast<long>(status);
}

// The body length the answer announces, -1 when it announces none (or one
// that is not a number).
int64_t AnnouncedLength(HINTERNET request) {
  wchar_t text[32] = L"";
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                           text, &size, WINHTTP_NO_HEADER_INDEX) ||
      text[0] < L'0' || text[0] > L'9') {
    return -1;
  }
  wchar_t* end = nullptr;
  const long long length = std::wcstoll(text, &end, 10);
  return *end == L'\0' ? length : -1;
}

// One transfer: the handles it opens and how it ends.
class Transfer {
 public:
  Transfer(const HttpTransferRequest& request, HttpBodySink* sink, std::string* why)
      : request_(request),
        sink_(sink),
        why_(why),
        deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(request.totalSeconds)) {}

  HttpTransferEnd Run() {
    const std::wstring url = WideFromUtf8(request_.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
      return Fail(url.empty() ? ERROR_WINHTTP_INVALID_URL : GetLastError());
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
      return Fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (host.empty()) return Fail(ERROR_WINHTTP_INVALID_URL);

    const std::wstring agent = WideFromUtf8(request_.userAgent);
    const ProxyChoice proxy = PlayersProxy(url, agent);
    InternetHandle session(WinHttpOpen(
        agent.c_str(), proxy.accessType,
        proxy.proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.proxy.c_str(),
        proxy.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : proxy.bypass.c_str(), 0));
    if (!session) return Fail(GetLastError());
    const DWORD stall = Milliseconds(request_.stallSeconds);
    const DWORD connect = std::min(kConnectMilliseconds, Milliseconds(request_.totalSeconds));
    if (!WinHttpSetTimeouts(session.get(), static_cast<int>(connect), static_cast<int>(connect),
                            static_cast<int>(stall), static_cast<int>(ReceiveTimeout()))) {
      return Fail(GetLastError());
    }
    InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return Fail(GetLastError());
    const DWORD flags =
        WINHTTP_FLAG_REFRESH | (parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              flags));
    if (!request) return Fail(GetLastError());
    DWORD redirects = kMaxRedirects;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                     sizeof redirects);
    // The session serves one transfer, so nothing would reuse a kept
    // connection; asking for none also ends an answer without a length
    // where its server closes the connection (some wait for the next
    // request otherwise).
    DWORD features = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    // Certificates of a file instead of the system's store: WinHTTP is told
    // to let an unknown root pass (it still checks names and dates), and the
    // chain is checked against the file before any of the body is read.
    std::unique_ptr<CertificateFile> trusted;
    if (!request_.caFile.empty()) {
      trusted = CertificateFile::Load(request_.caFile, why_);
      if (!trusted) return HttpTransferEnd::kFailed;
      DWORD security = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &security, sizeof security);
    }

    // Always the server's current file, never a cached copy on the way.
    if (!WinHttpSendRequest(request.get(), L"Cache-Control: no-cache\r\n", static_cast<DWORD>(-1),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
      return Fail(GetLastError());
    }
    if (trusted && !ServerTrusted(request.get(), *trusted)) {
      return Fail(ERROR_WINHTTP_SECURE_INVALID_CA);
    }
    const long status = StatusOf(request.get());
    if (status == 0) {
      *why_ = request_.url + ": the server's answer has no status";
      return HttpTransferEnd::kFailed;
    }
    if (!sink_->Start(status, AnnouncedLength(request.get()))) return HttpTransferEnd::kStopped;
    return ReadBody(request.get());
  }

 private:
  // The receive time-out for the next wait: the stall rule, or what is left
  // of the transfer's time when that is shorter. WinHTTP has no limit on a
  // whole transfer; a body that trickles in is checked between its pieces.
  DWORD ReceiveTimeout() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    const DWORD stall = Milliseconds(request_.stallSeconds);
    deadlineFirst_ = left.count() < static_cast<long long>(stall);
    return deadlineFirst_ ? static_cast<DWORD>(std::max<long long>(left.count(), 1)) : stall;
  }

  // Whether the certificate of the server that answered is trusted by
  // `file`; a plain http answer (after a redirect) has none and needs none.
  static bool ServerTrusted(HINTERNET request, const CertificateFile& file) {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
        !certificate) {
      DWORD flags = 0;
      size = sizeof flags;
      return WinHttpQueryOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, &size) &&
             !(flags & SECURITY_FLAG_SECURE);
    }
    const bool trusted = file.Trusts(certificate);
    CertFreeCertificateContext(certificate);
    return trusted;
  }

  HttpTransferEnd ReadBody(HINTERNET request) {
    std::vector<char> buffer(kReadBytes);
    for (;;) {
      if (std::chrono::steady_clock::now() >= deadline_) {
        deadlineFirst_ = true;
        return Fail(ERROR_WINHTTP_TIMEOUT);
      }
      DWORD timeout = ReceiveTimeout();
      WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
      // Asked for more than has arrived, a read may wait for all of it (Wine's
      // does), so that a slow body would never reach the time check: only
      // what is there is read.
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request, &available)) return Fail(GetLastError());
      DWORD read = 0;
      if (available > 0 &&
          !WinHttpReadData(request, buffer.data(), std::min(available, kReadBytes), &read)) {
        return Fail(GetLastError());
      }
      if (read == 0) return HttpTransferEnd::kComplete;
      if (!sink_->Take(buffer.data(), read)) return HttpTransferEnd::kStopped;
    }
  }

  HttpTransferEnd Fail(DWORD error) {
    std::string text = ErrorText(error);
    if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT) {
      text = deadlineFirst_
                 ? "timed out after " + std::to_string(request_.totalSeconds) + " seconds"
                 : "no byte arrived for " + std::to_string(request_.stallSeconds) + " seconds";
    }
    *why_ = request_.url + ": " + text;
    return HttpTransferEnd::kFailed;
  }

  const HttpTransferRequest& request_;
  HttpBodySink* sink_;
  std::string* why_;
  const std::chrono::steady_clock::time_point deadline_;
  bool deadlineFirst_ = false;
};

}  // namespace

HttpTransferEnd RunHttpTransfer(const HttpTransferRequest& request, HttpBodySink* sink,
                                std::string* why) {
  return Transfer(request, sink, why).Run();
}
