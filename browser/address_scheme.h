#pragma once

#include <string>

// The scheme of an absolute address, in lower case ("http" for
// "HTTP://host/"); empty when the address does not start with one (a letter,
// then letters, digits, "+", "-" or ".", then ":").
std::string AddressScheme(const std::string& address);

// Whether a browser host loads `address` at all: web addresses (http,
// https) and what the browser makes itself (about, data, blob; the offline
// page is local HTML under the failed address). Any other scheme belongs to
// another program (tencent:, mailto:, steam:) or to the player's files
// (file:): a page's navigation there is ignored and the page stays.
bool BrowserLoadsAddress(const std::string& address);
