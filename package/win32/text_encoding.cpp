#include "text_encoding.h"

#include <windows.h>

#include <cstdint>

#include "win32/wide_text.h"

// Configured texts are converted explicitly from GB18030, never through the
// system's code page: a Windows set to another language still shows the
// configured Chinese texts. Where the system lacks code page 54936 (Wine
// does), GBK (936) decodes the two-byte characters and the four-byte ones
// become U+FFFD.

namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;
constexpr char kReplacement[] = "\xEF\xBF\xBD";

UINT ChineseCodePage() { return IsValidCodePage(kGb18030) ? kGb18030 : kGbk; }

bool InRange(uint8_t c, uint8_t low, uint8_t high) { return c >= low && c <= high; }

// The length of the GB18030 character at `i` by its shape alone (1, 2 or 4
// bytes), or 0 when the bytes there start no character.
size_t CharacterLength(const std::string& bytes, size_t i) {
  const size_t left = bytes.size() - i;
  const uint8_t c = static_cast<uint8_t>(bytes[i]);
  if (c < 0x80) return 1;
  if (!InRange(c, 0x81, 0xFE) || left < 2) return 0;
  const uint8_t d = static_cast<uint8_t>(bytes[i + 1]);
  if (InRange(d, 0x40, 0x7E) || InRange(d, 0x80, 0xFE)) return 2;
  if (InRange(d, 0x30, 0x39) && left >= 4 &&
      InRange(static_cast<uint8_t>(bytes[i + 2]), 0x81, 0xFE) &&
      InRange(static_cast<uint8_t>(bytes[i + 3]), 0x30, 0x39)) {
    return 4;
  }
  return 0;
}

// Decodes one piece strictly; false when the code page maps some of it to
// nothing.
bool Decode(UINT codePage, const char* data, size_t size, std::wstring* out) {
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, static_cast<int>(size),
                                    nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, data, static_cast<int>(size), wide.data(),
                      n);
  out->append(wide);
  return true;
}

}  // namespace

std::string ToDisplayText(const std::string& bytes) {
  if (IsValidUtf8(bytes)) return bytes;
  // The bytes are cut into characters by their shape, so that one bad byte
  // costs one U+FFFD and not the whole text (the system's decoders replace
  // with "?" or drop bytes, differently on each version).
  const UINT codePage = ChineseCodePage();
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t end = i;
    while (end < bytes.size()) {
      const size_t length = CharacterLength(bytes, end);
      if (length == 0) break;
      end += length;
    }
    if (end > i) {
      std::wstring wide;
      if (Decode(codePage, bytes.data() + i, end - i, &wide)) {
        out += Utf8FromWide(wide);
      } else {
        // Some character of the run maps to nothing: one at a time.
        for (size_t k = i; k < end;) {
          const size_t length = CharacterLength(bytes, k);
          std::wstring one;
          out += Decode(codePage, bytes.data() + k, length, &one) ? Utf8FromWide(one)
                                                                  : std::string(kReplacement);
          k += length;
        }
      }
      i = end;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

bool Utf8ToGb18030(const std::string& utf8, std::string* out) {
  if (!IsValidUtf8(utf8)) return false;
  out->clear();
  if (utf8.empty()) return true;
  const std::wstring wide = WideFromUtf8(utf8);
  const UINT codePage = ChineseCodePage();
  // GBK cannot encode every character: a character it lacks fails the
  // conversion instead of becoming "?".
  BOOL lost = FALSE;
  BOOL* lostFlag = codePage == kGb18030 ? nullptr : &lost;
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, lostFlag);
  if (n <= 0 || lost) return false;
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                      nullptr, lostFlag);
  if (lost) return false;
  out->swap(bytes);
  return true;
}
