#pragma once

#include <cstdint>
#include <string>

// Addresses of the update server, built from the [global] keys `server`,
// `port` and a path (`versionUrl` or `exeUrl`).

// `server` as written when it starts with "http://" or "https://" (in any
// letter case), else "http://" + server; then ":" + port + path. The port is
// always written and nothing goes between it and the path, so paths start
// with "/". Empty when `server` is.
std::string BuildServerUrl(const std::string& server, int32_t port, const std::string& path);

// Whether `server` starts with "https://" in any letter case, so that the
// update travels over TLS.
bool IsHttpsServer(const std::string& server);

// The text after the last "/" or "\" of `path`: the whole path when it has
// neither, empty when it ends with one.
std::string LastPathComponent(const std::string& path);
