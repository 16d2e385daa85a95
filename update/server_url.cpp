/*
 * Puts the update server's address together from its configured parts, purely as text: port and
 * path are appended without a check, and only the scheme is looked at.
 */
#include "server_url.h"

#include <strings.h>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t length = std::char_traits<char>::length(prefix);
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

bool IsHttpsServer(const std::string& server) { return StartsWithNoCase(server, "https://"); }

std::string BuildServerUrl(const std::string& server, int32_t port, const std::string& path) {
  if (server.empty()) return {};
  // An operator who writes "https://" means it; only a bare host name gets
  // the plain scheme.
  std::string url;
  // Any other scheme counts as part of a bare name and gets the prefix as well.
  if (!StartsWithNoCase(server, "http://") && !IsHttpsServer(server)) url = "http://";
  url += server;
  url += ':';
  url += std::to_string(port);
  url += path;
  return url;
}

std::string LastPathComponent(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  // For "a/b/" the separator is at 3, and substr(4) begins exactly at the end, which is allowed
  // and gives an empty string.
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
