#include "text_encoding.h"

#include <cstdint>

bool IsValidUtf8(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    size_t extra;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    else if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return false;
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t d = static_cast<uint8_t>(bytes[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string DisplayTextPrefix(const std::string& bytes, size_t maxBytes) {
  std::string cut = bytes.substr(0, maxBytes);
  if (IsValidUtf8(bytes)) {
    // A UTF-8 text cut inside a character: drop the partial character.
    while (!cut.empty() && !IsValidUtf8(cut)) cut.pop_back();
    return cut;
  }
  std::string text = ToDisplayText(cut);
  // A GBK text cut after the first byte of a character decodes with a
  // replacement character at the end; the half character is dropped.
  static const std::string kReplacement = "\xEF\xBF\xBD";
  if (cut.size() < bytes.size() && text.size() >= kReplacement.size() &&
      text.compare(text.size() - kReplacement.size(), kReplacement.size(), kReplacement) == 0) {
    text.resize(text.size() - kReplacement.size());
  }
  return text;
}
