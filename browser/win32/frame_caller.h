#pragma once

#include <string>

// Whether a frame document at `frameAddress` may call the external object
// of a page whose top document is at `topAddress`: a frame of the top
// document's site (the shared rule, frame_site.h). This system offers no
// public suffix list, so a site here is one host: an operator's frame on
// another name of its own domain is refused too.
bool FrameMayCallExternalObject(const std::string& frameAddress, const std::string& topAddress);

// "scheme://host" of a web address; "null" for any other.
std::string OriginOfAddress(const std::string& address);
