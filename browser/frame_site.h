#pragma once

#include <functional>
#include <string>

// Which documents of a page may call its external object: the page's top
// document, and frames of the same site as the top document (an operator's
// frames on another name of its own domain), never a frame of another site
// (an advertisement, say).

// The registrable domain of a host name ("example.co.uk" for
// "www.example.co.uk"), or empty when it has none: an IP address, a single
// label such as "localhost", or a public suffix itself. The platform gives
// it from its public suffix list.
using RegistrableDomainOf = std::function<std::string(const std::string& host)>;

// Whether two origins as pages serialize them ("scheme://host[:port]") are
// of the same site: both http or both https, with the same registrable
// domain, or the same host when it has none. Ports do not count. An opaque
// origin ("null") and every other scheme belong to no site.
bool SameSite(const std::string& origin, const std::string& otherOrigin,
              const RegistrableDomainOf& registrableDomain);

enum class CallingDocument { kTopDocument, kFrame };

// Whether a document may call the external object: the top document always;
// a frame when its origin is of the same site as `topOrigin`.
bool MayCallExternalObject(CallingDocument document, const std::string& origin,
                           const std::string& topOrigin,
                           const RegistrableDomainOf& registrableDomain);
