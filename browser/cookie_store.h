#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The launcher's own cookie store: a file in its private data folder that
// keeps page cookies, session cookies included, from one run to the next.
// Each cookie keeps its domain and path, and an address gets back every
// cookie that applies to it, matched as browsers match them.

enum class CookieSameSite { kNone, kLax, kStrict };

struct StoredCookie {
  std::string name;
  std::string value;
  std::string domain;  // lower case, without a leading "."
  bool hostOnly = true;  // false: the domain's subdomains get it too
  std::string path = "/";
  bool secure = false;
  std::optional<int64_t> expires;  // seconds since 1970; none for a session cookie
  CookieSameSite sameSite = CookieSameSite::kNone;

  // Two cookies with the same identity are one cookie in two versions.
  bool SameIdentity(const StoredCookie& other) const {
    return name == other.name && domain == other.domain && hostOnly == other.hostOnly &&
           path == other.path;
  }
  std::string IdentityKey() const;
};

// The parts of an address that decide which cookies it gets.
struct CookieAddress {
  bool secure = false;  // https
  std::string host;     // lower case, without port, user or brackets
  std::string path;     // without query and fragment; "/" when empty
};

// Only http and https addresses carry cookies.
bool ParseCookieAddress(const std::string& address, CookieAddress* parsed);

// Domain matching: a host-only cookie goes to its host alone, a domain
// cookie also to subdomains, never to an IP address by suffix.
bool DomainMatches(const std::string& host, const std::string& domain, bool hostOnly);

// Path matching: the cookie's path is the request path or a prefix of it
// that ends at a "/".
bool PathMatches(const std::string& requestPath, const std::string& cookiePath);

bool CookieAppliesTo(const StoredCookie& cookie, const CookieAddress& address, int64_t now);

// The saved cookies that the browser should be given, when it already holds
// `held`: those whose identity it does not hold. A cookie the browser holds
// is never replaced, because the browser's copy is the newer one (its own
// storage outlives a run as the store does, and within a run a page may
// have renewed it since the store was written).
std::vector<StoredCookie> CookiesToImport(const std::vector<StoredCookie>& saved,
                                          const std::vector<StoredCookie>& held);

// The file format: a header line, then one cookie per line in tab-separated
// fields, each escaped with %XX for "%", tab, line breaks and control bytes.
std::string FormatCookieFile(const std::vector<StoredCookie>& cookies);
// Answers false when anything in `text` is not a cookie line; the cookies
// that could be read are still returned.
bool ParseCookieFile(const std::string& text, std::vector<StoredCookie>* cookies);

class CookieStore {
 public:
  // The copy of a damaged file is kept under this suffix.
  static constexpr char kDamagedSuffix[] = ".damaged";

  explicit CookieStore(std::string path) : path_(std::move(path)) {}

  // Reads the file; a missing file is an empty store. Expired cookies are
  // dropped. A damaged file gives what can be read, and the file itself is
  // copied to path + kDamagedSuffix (mode 0600) before anything can
  // overwrite it. False when an existing file cannot be read (it is not a
  // regular file, or larger than any cookie store grows) or a damaged one
  // cannot be copied: `Save` then refuses, so nothing is lost.
  bool Load(int64_t now, std::string* why);

  // Writes the store with mode 0600; the file is replaced whole.
  bool Save(std::string* why);

  std::vector<StoredCookie> CookiesFor(const std::string& address, int64_t now) const;

  // Adds or replaces a cookie; an already expired one removes its identity.
  void Put(const StoredCookie& cookie, int64_t now);

  // What the browser holds for `address` after a document there completed:
  // `current` replaces the stored versions. A stored cookie that applies to
  // the address but is missing from `current` was deleted or expired in
  // the browser and goes too, but only when `browserHadIt` says the browser
  // ever held it this run; others (saved for a path the browser was never
  // given, say) stay.
  void Update(const std::string& address, const std::vector<StoredCookie>& current,
              const std::function<bool(const StoredCookie&)>& browserHadIt, int64_t now);

  const std::vector<StoredCookie>& Cookies() const { return cookies_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<StoredCookie> cookies_;
  bool loadFailed_ = false;
};
