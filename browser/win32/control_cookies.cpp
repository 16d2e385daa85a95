#include "browser/win32/control_cookies.h"

#include <wininet.h>

#include <ctime>

#include "browser/launcher_folders.h"
#include "package/win32/wide_text.h"

namespace {

// The most UTF-16 units of cookie text taken from any store: far more than
// the cookies of one address ever hold (browsers keep about 4 KB each).
constexpr DWORD kMaxCookieText = 64 * 1024;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string HttpDate(int64_t seconds) {
  const time_t time = static_cast<time_t>(seconds);
  struct tm parts = {};
  if (gmtime_s(&parts, &time) != 0) return {};
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// A function of ieframe.dll, with the library held while it runs.
class IeFrameFunction {
 public:
  explicit IeFrameFunction(const char* name) : library_(LoadLibraryW(L"ieframe.dll")) {
    if (library_) function_ = GetProcAddress(library_, name);
  }
  ~IeFrameFunction() {
    if (library_) FreeLibrary(library_);
  }
  IeFrameFunction(const IeFrameFunction&) = delete;
  IeFrameFunction& operator=(const IeFrameFunction&) = delete;
  template <typename F>
  F Get() const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(function_));
  }

 private:
  HMODULE library_;
  FARPROC function_ = nullptr;
};

using GetCookieFunction = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPWSTR, DWORD*, DWORD);
using SetCookieFunction = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD);

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseCookieText(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> cookies;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = Trimmed(text.substr(start, end - start));
    if (!piece.empty()) {
      const size_t equals = piece.find('=');
      if (equals == std::string::npos) {
        cookies.emplace_back("", piece);
      } else {
        cookies.emplace_back(Trimmed(piece.substr(0, equals)), Trimmed(piece.substr(equals + 1)));
      }
    }
    start = end + 1;
  }
  return cookies;
}

std::string CookieDataFor(const StoredCookie& cookie) {
  std::string data = cookie.value + "; path=" + cookie.path;
  if (!cookie.hostOnly) data += "; domain=" + cookie.domain;
  if (cookie.expires) data += "; expires=" + HttpDate(*cookie.expires);
  if (cookie.secure) data += "; secure";
  return data;
}

std::vector<StoredCookie> CookiesFromText(const std::string& address, const std::string& text,
                                          const CookieStore& store, int64_t now) {
  std::vector<StoredCookie> cookies;
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed)) return cookies;
  const std::vector<StoredCookie> saved = store.CookiesFor(address, now);
  for (const auto& [name, value] : ParseCookieText(text)) {
    StoredCookie cookie;
    bool known = false;
    for (const StoredCookie& s : saved) {
      if (s.name == name) {
        cookie = s;
        known = true;
        break;
      }
    }
    if (!known) {
      cookie.name = name;
      cookie.domain = parsed.host;
      cookie.hostOnly = true;
      cookie.path = "/";
    }
    cookie.value = value;
    cookies.push_back(cookie);
  }
  return cookies;
}

HRESULT GetProtectedModeCookieText(const std::string& address, std::string* text) {
  text->clear();
  const IeFrameFunction function("IEGetProtectedModeCookie");
  const auto get = function.Get<GetCookieFunction>();
  if (!get) return E_NOTIMPL;
  const std::wstring wideAddress = WideFromUtf8(address);
  std::wstring buffer(kMaxCookieText, L'\0');
  DWORD size = kMaxCookieText;
  const HRESULT result = get(wideAddress.c_str(), nullptr, buffer.data(), &size, 0);
  if (SUCCEEDED(result)) *text = Utf8FromWide(buffer.c_str());
  return result;
}

HRESULT SetProtectedModeCookie(const std::string& address, const std::string& name,
                               const std::string& data) {
  const IeFrameFunction function("IESetProtectedModeCookie");
  const auto set = function.Get<SetCookieFunction>();
  if (!set) return E_NOTIMPL;
  return set(WideFromUtf8(address).c_str(), WideFromUtf8(name).c_str(),
             WideFromUtf8(data).c_str(), 0);
}

std::string WinInetCookieText(const std::string& address) {
  const std::wstring wideAddress = WideFromUtf8(address);
  DWORD size = 0;
  if (!InternetGetCookieExW(wideAddress.c_str(), nullptr, nullptr, &size, 0, nullptr) ||
      size == 0) {
    return {};
  }
  // Some systems count the size in bytes, some in characters: room for both.
  if (size > kMaxCookieText) return {};
  std::wstring buffer(size + 1, L'\0');
  DWORD length = size;
  if (!InternetGetCookieExW(wideAddress.c_str(), nullptr, buffer.data(), &length, 0, nullptr)) {
    return {};
  }
  return Utf8FromWide(buffer.c_str());
}

CookieHandOverResult ImportCookies(const std::string& address, const std::string& storePath,
                                   std::set<std::string>* browserHad) {
  CookieHandOverResult result;
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed)) return result;
  const int64_t now = Now();
  std::vector<StoredCookie> saved;
  if (!storePath.empty()) {
    CookieStore store(storePath);
    std::string why;
    store.Load(now, &why);
    saved = store.CookiesFor(address, now);
  }
  std::string protectedText;
  if (SUCCEEDED(GetProtectedModeCookieText(address, &protectedText))) {
    result.protectedMode = true;
    // Cookies the system browser keeps that the launcher's store has not
    // seen go to the address's host as session cookies.
    for (const auto& [name, value] : ParseCookieText(protectedText)) {
      bool known = false;
      for (const StoredCookie& s : saved) known = known || s.name == name;
      if (known) continue;
      StoredCookie cookie;
      cookie.name = name;
      cookie.value = value;
      cookie.domain = parsed.host;
      saved.push_back(cookie);
    }
  }
  std::set<std::string> held;
  for (const auto& [name, value] : ParseCookieText(WinInetCookieText(address))) held.insert(name);
  result.ok = true;
  const std::wstring wideAddress = WideFromUtf8(address);
  for (const StoredCookie& cookie : saved) {
    if (held.count(cookie.name)) continue;
    const std::wstring name = WideFromUtf8(cookie.name);
    if (InternetSetCookieW(wideAddress.c_str(), cookie.name.empty() ? nullptr : name.c_str(),
                           WideFromUtf8(CookieDataFor(cookie)).c_str())) {
      ++result.cookies;
      held.insert(cookie.name);
      if (browserHad) browserHad->insert(cookie.IdentityKey());
    } else {
      result.ok = false;
    }
  }
  return result;
}

CookieHandOverResult SaveCookies(const std::string& address, const std::string& cookieText,
                                 const std::string& storePath, std::set<std::string>* browserHad) {
  CookieHandOverResult result;
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed) || storePath.empty()) return result;
  const int64_t now = Now();
  // The file is read again now: another launcher of the same name may have
  // saved since.
  CookieStore store(storePath);
  std::string why;
  if (!store.Load(now, &why)) return result;
  const std::vector<StoredCookie> current = CookiesFromText(address, cookieText, store, now);
  store.Update(address, current,
               [browserHad](const StoredCookie& c) {
                 return browserHad && browserHad->count(c.IdentityKey()) != 0;
               },
               now);
  result.ok = store.Save(&why);
  result.cookies = static_cast<int>(current.size());
  for (const StoredCookie& cookie : current) {
    if (browserHad) browserHad->insert(cookie.IdentityKey());
    if (SUCCEEDED(SetProtectedModeCookie(address, cookie.name, CookieDataFor(cookie)))) {
      result.protectedMode = true;
    }
  }
  return result;
}

std::string OwnCookieStorePath() {
  const LauncherFolders folders = OwnLauncherFolders();
  std::string why;
  if (folders.data.empty() || !MakePrivateFolder(folders.data, &why)) return {};
  return folders.data + "\\cookies.txt";
}
