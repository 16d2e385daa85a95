#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/cookie_store.h"

// The cookie hand-over of the Windows browser host. The control keeps its
// cookies in WinINet (this process's) and, for the system browser, in the
// protected-mode store; the launcher's own store (cookie_store.h) is what
// survives from one run to the next whatever the system keeps.

// The name and value pairs of a cookie text as script and WinINet give it
// ("a=1; b=2"); a piece without "=" is a cookie with an empty name.
std::vector<std::pair<std::string, std::string>> ParseCookieText(const std::string& text);

// The cookie data InternetSetCookieW takes for `cookie`: its value and its
// attributes ("v; path=/p; domain=example.com; expires=...; secure").
std::string CookieDataFor(const StoredCookie& cookie);

// The cookies of a document's cookie text as the store keeps them: a cookie
// the store already holds for `address` under the same name keeps its
// domain, path, expiry and flags with the new value; any other is a
// session cookie of the address's host on "/".
std::vector<StoredCookie> CookiesFromText(const std::string& address, const std::string& text,
                                          const CookieStore& store, int64_t now);

// The protected-mode cookie functions of "ieframe.dll", looked up at each
// call: E_NOTIMPL when the library or the function is missing.
HRESULT GetProtectedModeCookieText(const std::string& address, std::string* text);
HRESULT SetProtectedModeCookie(const std::string& address, const std::string& name,
                               const std::string& data);

// What WinINet sends to `address` and script can see; empty when nothing.
std::string WinInetCookieText(const std::string& address);

// Where a cookie import or save took its cookies from or wrote them to.
struct CookieHandOverResult {
  bool ok = false;
  bool protectedMode = false;  // the protected-mode functions answered
  int cookies = 0;             // cookies handed over
};

// Gives WinINet the cookies saved for `address` (the launcher's store at
// `storePath`, and the protected-mode store where it answers) that it does
// not send there yet: a cookie WinINet holds under the same name is its
// newer copy. `browserHad` learns of each cookie handed over.
CookieHandOverResult ImportCookies(const std::string& address, const std::string& storePath,
                                   std::set<std::string>* browserHad);

// Saves `cookieText`, what the document at `address` can see, into the
// launcher's store at `storePath` (a saved cookie that the browser had this
// run and no longer shows goes) and into the protected-mode store where it
// answers. False when the store cannot be read or written.
CookieHandOverResult SaveCookies(const std::string& address, const std::string& cookieText,
                                 const std::string& storePath, std::set<std::string>* browserHad);

// The launcher's cookie store file of this executable; empty when its
// private data folder cannot be made.
std::string OwnCookieStorePath();
