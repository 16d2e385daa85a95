/*
 * Converts between GB18030 and UTF-8 with iconv. Display text that is already valid UTF-8 passes
 * unchanged and other bytes are decoded leniently, while the way back to GB18030 is strict.
 */
#include "text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace {

// Converts with iconv; `lenient` replaces undecodable bytes with U+FFFD
// instead of failing.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out,
             bool lenient) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[1024];
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out->append(buffer, outPtr);
    if (result == static_cast<size_t>(-1)) {
      // The buffer is full, which is no error: iconv has advanced inPtr and inLeft, so the next
      // round continues there.
      if (errno == E2BIG) continue;
      if (!lenient) { ok = false; break; }
      // One bad byte is skipped per replacement, so the loop always ends.
      out->append("\xEF\xBF\xBD");
      ++inPtr;
      --inLeft;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

std::string ToDisplayText(const std::string& bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  std::string out;
  Convert("UTF-8", "GB18030", bytes, &out, true);
  return out;
}

bool Utf8ToGb18030(const std::string& utf8, std::string* out) {
  if (!IsValidUtf8(utf8)) return false;
  return Convert("GB18030", "UTF-8", utf8, out, false);
}
