/*
 * Keeps cookies in memory between a text file and the browser. Load parses the file into the list,
 * CookiesFor picks those that match an address, Put and Update bring in newer versions, and Save
 * writes the whole list back. Load comes before Save, since its outcome decides whether Save may
 * overwrite the file. Times are passed in as `now`, so one call judges every cookie against the
 * same moment.
 */
#include "cookie_store.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>

#include "package/files.h"

namespace {

constexpr char kHeader[] = "# launcher cookies 1";
// FormatCookieFile and ParseLine must agree on this number and on the order of the fields.
constexpr int kFieldCount = 8;
// Far beyond what a browser keeps (some thousands of cookies of at most 4 KiB,
// each escaped), yet small enough to read at every start.
constexpr size_t kMaxCookieFileBytes = 16 << 20;

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The buffer has room for the 16 bytes of an IPv6 address. inet_pton accepts no brackets, which
// ParseCookieAddress has already removed.
bool IsIpAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// The limit is inclusive: a cookie with expires 100 is gone at now 100. A session cookie never
// expires here.
bool Expired(const StoredCookie& cookie, int64_t now) {
  return cookie.expires && *cookie.expires <= now;
}

std::string Escape(const std::string& field) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned matters: as a signed char, a UTF-8 byte would be negative and pass the test for
  // control bytes. A tab (0x09) becomes "%09".
  for (unsigned char c : field) {
    if (c == '%' || c < 0x20 || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Accepts hex digits in either case, so "%4a" and "%4A" both give "J" (4 * 16 + 10 = 74). A "%"
// without two digits after it fails the field, and `out` then holds only the part before it.
bool Unescape(const std::string& field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      *out += field[i];
      continue;
    }
    int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
    int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    *out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

const char* SameSiteName(CookieSameSite sameSite) {
  switch (sameSite) {
    case CookieSameSite::kLax: return "lax";
    case CookieSameSite::kStrict: return "strict";
    case CookieSameSite::kNone: break;
  }
  return "none";
}

// Fills `cookie` only when all the fields are valid. The line is split at tabs before unescaping,
// so an escaped tab inside a value cannot shift the fields.
bool ParseLine(const std::string& line, StoredCookie* cookie) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    std::string field;
    if (!Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start),
                  &field)) {
      return false;
    }
    fields.push_back(std::move(field));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != kFieldCount) return false;
  StoredCookie c;
  c.domain = fields[0];
  // DomainMatches compares bytes, so a domain with capitals would never match a lower-cased host.
  if (c.domain.empty() || c.domain != Lower(c.domain)) return false;
  if (fields[1] == "host") {
    c.hostOnly = true;
  } else if (fields[1] == "domain") {
    c.hostOnly = false;
  } else {
    return false;
  }
  c.path = fields[2];
  if (c.path.empty() || c.path[0] != '/') return false;
  if (fields[3] == "secure") {
    c.secure = true;
  } else if (fields[3] != "-") {
    return false;
  }
  if (fields[4] != "session") {
    const std::string& digits = fields[4];
    // Eighteen digits always fit in int64_t, whose maximum has nineteen, so std::stoll cannot
    // throw. A sign is refused as well.
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; })) {
      return false;
    }
    c.expires = std::stoll(digits);
  }
  if (fields[5] == "lax") {
    c.sameSite = CookieSameSite::kLax;
  } else if (fields[5] == "strict") {
    c.sameSite = CookieSameSite::kStrict;
  } else if (fields[5] != "none") {
    return false;
  }
  c.name = fields[6];
  c.value = fields[7];
  *cookie = std::move(c);
  return true;
}

}  // namespace

// Compares the same four parts as SameIdentity. Name and path are escaped so that a tab in them
// cannot pass for a separator.
std::string StoredCookie::IdentityKey() const {
  return Escape(name) + '\t' + domain + '\t' + (hostOnly ? "host" : "domain") + '\t' +
         Escape(path);
}

bool ParseCookieAddress(const std::string& address, CookieAddress* parsed) {
  const size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string::npos) return false;
  const std::string scheme = Lower(address.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return false;
  const size_t authorityStart = schemeEnd + 3;
  size_t authorityEnd = address.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = address.size();
  std::string authority = address.substr(authorityStart, authorityEnd - authorityStart);
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host;
  // An IPv6 host contains colons itself, so the port cannot be cut at the first one: "[::1]:80"
  // gives "::1".
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) return false;
  std::string path;
  if (authorityEnd < address.size() && address[authorityEnd] == '/') {
    size_t pathEnd = address.find_first_of("?#", authorityEnd);
    path = address.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos
                                                                       : pathEnd - authorityEnd);
  }
  parsed->secure = scheme == "https";
  parsed->host = Lower(host);
  parsed->path = path.empty() ? "/" : path;
  return true;
}

bool DomainMatches(const std::string& host, const std::string& domain, bool hostOnly) {
  if (host == domain) return true;
  if (hostOnly || IsIpAddress(host) || host.size() <= domain.size()) return false;
  return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

bool PathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (requestPath == cookiePath) return true;
  if (cookiePath.empty() || requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  // The request path is longer than its prefix here, since equal paths returned above, so the
  // index is in range. "/a" covers "/a/b" but not "/ab".
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

bool CookieAppliesTo(const StoredCookie& cookie, const CookieAddress& address, int64_t now) {
  if (Expired(cookie, now) || (cookie.secure && !address.secure)) return false;
  return DomainMatches(address.host, cookie.domain, cookie.hostOnly) &&
         PathMatches(address.path, cookie.path);
}

std::vector<StoredCookie> CookiesToImport(const std::vector<StoredCookie>& saved,
                                          const std::vector<StoredCookie>& held) {
  std::vector<StoredCookie> missing;
  for (const StoredCookie& cookie : saved) {
    const bool heldAlready = std::any_of(held.begin(), held.end(), [&](const StoredCookie& h) {
      return h.SameIdentity(cookie);
    });
    if (!heldAlready) missing.push_back(cookie);
  }
  return missing;
}

// Domain, scope, path, secure, expiry, same-site, name, value: the order ParseLine reads by index.
std::string FormatCookieFile(const std::vector<StoredCookie>& cookies) {
  std::string text = std::string(kHeader) + "\n";
  for (const StoredCookie& c : cookies) {
    text += Escape(c.domain) + '\t' + (c.hostOnly ? "host" : "domain") + '\t' + Escape(c.path) +
            '\t' + (c.secure ? "secure" : "-") + '\t' +
            (c.expires ? std::to_string(*c.expires) : "session") + '\t' +
            SameSiteName(c.sameSite) + '\t' + Escape(c.name) + '\t' + Escape(c.value) + '\n';
  }
  return text;
}

// Empty text is not intact either, because even an empty store is written with its header.
bool ParseCookieFile(const std::string& text, std::vector<StoredCookie>* cookies) {
  cookies->clear();
  size_t lineStart = 0;
  bool intact = true;
  bool first = true;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) {
      // Every line the store writes ends in a line break; a cut-off last
      // line may hold half a value and is not used.
      return false;
    }
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (first) {
      first = false;
      // Under an unknown header no line is interpreted, so `cookies` stays empty.
      if (line != kHeader) return false;
      continue;
    }
    StoredCookie cookie;
    if (ParseLine(line, &cookie)) {
      cookies->push_back(std::move(cookie));
    } else {
      // One bad line is skipped and remembered; the lines after it are still read.
      intact = false;
    }
  }
  return intact && !first;
}

bool CookieStore::Load(int64_t now, std::string* why) {
  cookies_.clear();
  loadFailed_ = false;
  std::string text;
  ReadProblem problem = ReadProblem::kNone;
  if (!ReadRegularFile(path_, kMaxCookieFileBytes, &text, why, &problem)) {
    // Only a missing file counts as an empty store. Any other problem blocks Save, which would
    // otherwise replace a file whose contents were never seen.
    loadFailed_ = problem != ReadProblem::kMissing;
    return !loadFailed_;
  }
  if (!ParseCookieFile(text, &cookies_)) {
    // Keep the damaged file for whoever wants to look at it; the store goes
    // on with what it could read.
    const std::string copy = path_ + kDamagedSuffix;
    std::string copyWhy;
    // The copy holds the raw text, including the lines that did not parse. If it cannot be
    // written, the cookies already parsed stay usable in memory but Save is blocked.
    if (!WriteFileAtomically(copy, text, 0600, &copyWhy)) {
      loadFailed_ = true;
      if (why) *why = path_ + " is damaged and cannot be copied aside: " + copyWhy;
      return false;
    }
    // Load still returns true here, so a caller learns of the damage only from `why`.
    if (why) *why = path_ + " was damaged; a copy is kept at " + copy;
  }
  std::erase_if(cookies_, [now](const StoredCookie& c) { return Expired(c, now); });
  return true;
}

bool CookieStore::Save(std::string* why) {
  if (loadFailed_) {
    if (why) *why = "not writing " + path_ + ": it could not be read";
    return false;
  }
  return WriteFileAtomically(path_, FormatCookieFile(cookies_), 0600, why);
}

// An address that is not http or https gets an empty list. Expiry is tested again because cookies
// may have run out since Load.
std::vector<StoredCookie> CookieStore::CookiesFor(const std::string& address, int64_t now) const {
  std::vector<StoredCookie> found;
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed)) return found;
  for (const StoredCookie& c : cookies_) {
    if (CookieAppliesTo(c, parsed, now)) found.push_back(c);
  }
  return found;
}

// Erasing before adding keeps one version per identity and moves a renewed cookie to the end of
// the list.
void CookieStore::Put(const StoredCookie& cookie, int64_t now) {
  std::erase_if(cookies_, [&](const StoredCookie& c) { return c.SameIdentity(cookie); });
  if (!Expired(cookie, now)) cookies_.push_back(cookie);
}

void CookieStore::Update(const std::string& address, const std::vector<StoredCookie>& current,
                         const std::function<bool(const StoredCookie&)>& browserHadIt,
                         int64_t now) {
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed)) return;
  // Expired cookies go whatever their address; live ones that do not apply to this address stay.
  // With an empty `browserHadIt`, no cookie is removed merely for being absent from `current`.
  std::erase_if(cookies_, [&](const StoredCookie& stored) {
    if (Expired(stored, now)) return true;
    if (!CookieAppliesTo(stored, parsed, now)) return false;
    const bool stillThere = std::any_of(current.begin(), current.end(), [&](const StoredCookie& c) {
      return c.SameIdentity(stored);
    });
    return !stillThere && browserHadIt && browserHadIt(stored);
  });
  // Runs after the removal so that Put replaces old versions with the browser's. A cookie in
  // `current` that has already expired is removed, not stored.
  for (const StoredCookie& c : current) Put(c, now);
}
