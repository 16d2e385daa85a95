#pragma once

#include <string>

// The registrable domain of `host` by the public suffix list that libsoup
// reads ("example.co.uk" for "www.example.co.uk"); empty for an IP address,
// a single label such as "localhost", a public suffix itself, or a name
// that is no host name. The source of `RegistrableDomainOf` on this
// platform.
std::string RegistrableDomain(const std::string& host);
