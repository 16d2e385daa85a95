/*
 * Reduces the addresses of a frame and its top document to origins and lets the shared site rule
 * decide between them.
 */
#include "browser/win32/frame_caller.h"

#include "browser/address_scheme.h"
#include "browser/cookie_store.h"
#include "browser/frame_site.h"

std::string OriginOfAddress(const std::string& address) {
  CookieAddress parsed;
  if (!ParseCookieAddress(address, &parsed)) return "null";
  // Ports do not count for the site, so the origin leaves them out.
  return AddressScheme(address) + "://" + parsed.host;
}

bool FrameMayCallExternalObject(const std::string& frameAddress, const std::string& topAddress) {
  return MayCallExternalObject(CallingDocument::kFrame, OriginOfAddress(frameAddress),
                               OriginOfAddress(topAddress),
                               [](const std::string&) { return std::string(); });
}
