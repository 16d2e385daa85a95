#include "browser/frame_site.h"

#include <optional>

namespace {

struct Origin {
  std::string scheme;
  std::string host;
};

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The scheme and host of an http or https origin.
std::optional<Origin> ParseOrigin(const std::string& text) {
  const size_t separator = text.find("://");
  if (separator == std::string::npos) return std::nullopt;
  Origin origin{Lower(text.substr(0, separator)), Lower(text.substr(separator + 3))};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  // An origin has no path, query or user part.
  if (origin.host.find_first_of("/?#@") != std::string::npos) return std::nullopt;
  if (!origin.host.empty() && origin.host[0] == '[') {
    const size_t end = origin.host.find(']');
    if (end == std::string::npos) return std::nullopt;
    origin.host.resize(end + 1);
  } else if (const size_t colon = origin.host.find(':'); colon != std::string::npos) {
    origin.host.resize(colon);
  }
  if (origin.host.empty()) return std::nullopt;
  return origin;
}

std::string SiteOf(const std::string& host, const RegistrableDomainOf& registrableDomain) {
  std::string domain = registrableDomain ? Lower(registrableDomain(host)) : std::string();
  return domain.empty() ? host : domain;
}

}  // namespace

bool SameSite(const std::string& origin, const std::string& otherOrigin,
              const RegistrableDomainOf& registrableDomain) {
  const std::optional<Origin> a = ParseOrigin(origin);
  const std::optional<Origin> b = ParseOrigin(otherOrigin);
  if (!a || !b || a->scheme != b->scheme) return false;
  if (a->host == b->host) return true;
  return SiteOf(a->host, registrableDomain) == SiteOf(b->host, registrableDomain);
}

bool MayCallExternalObject(CallingDocument document, const std::string& origin,
                           const std::string& topOrigin,
                           const RegistrableDomainOf& registrableDomain) {
  return document == CallingDocument::kTopDocument ||
         SameSite(origin, topOrigin, registrableDomain);
}
