#include "self_path.h"

#include <windows.h>

#include <vector>

#include "win32/wide_text.h"

std::string SelfExecutablePath() {
  // The buffer grows until the whole path fits: a folder may be deeper than
  // MAX_PATH.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Utf8FromWide(std::wstring(buffer.data(), n));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}
