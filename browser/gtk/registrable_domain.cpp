#include "browser/registrable_domain.h"

#include <libsoup/soup.h>

std::string RegistrableDomain(const std::string& host) {
  GError* error = nullptr;
  const char* domain = soup_tld_get_base_domain(host.c_str(), &error);
  g_clear_error(&error);
  return domain ? domain : "";
}
