#include "server_url.h"

#include <strings.h>

std::string BuildServerUrl(const std::string& server, int32_t port, const std::string& path) {
  if (server.empty()) return {};
  constexpr char kScheme[] = "http://";
  constexpr size_t kSchemeLength = sizeof kScheme - 1;
  std::string url;
  if (server.size() < kSchemeLength || strncasecmp(server.c_str(), kScheme, kSchemeLength) != 0) {
    url = kScheme;
  }
  url += server;
  url += ':';
  url += std::to_string(port);
  url += path;
  return url;
}

std::string LastPathComponent(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
