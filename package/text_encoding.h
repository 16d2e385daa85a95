#pragma once

#include <cstddef>
#include <string>

// Configured texts are bytes in whatever encoding the operator saved them:
// UTF-8 on newer files, GBK on the classic ones. These convert them for
// display and back.

bool IsValidUtf8(const std::string& bytes);

// Valid UTF-8 is kept as it is; anything else is decoded as GB18030 (a
// superset of GBK). Bytes that decode in neither become U+FFFD.
std::string ToDisplayText(const std::string& bytes);

// UTF-8 to GB18030, which can encode every character. Answers false when the
// input is not valid UTF-8.
bool Utf8ToGb18030(const std::string& utf8, std::string* out);

// The display text of at most the first `maxBytes` bytes of a configured
// text, for fields the desktop limits in bytes (tray tips, titles). A
// character the cut splits is dropped whole rather than shown half.
std::string DisplayTextPrefix(const std::string& bytes, size_t maxBytes);
