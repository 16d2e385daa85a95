/*
 * Reads and writes one per-user registry value, named after an executable, that sets the engine
 * mode of the browser control. The writer asks the reader first, so the registry is changed only
 * when the newest mode is not set yet.
 */
#include "browser/win32/document_mode.h"

#include <windows.h>

namespace {

constexpr wchar_t kEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

}  // namespace

bool UseNewestDocumentMode(const std::wstring& executableName) {
  if (executableName.empty()) return false;
  if (DocumentModeFor(executableName) == kNewestDocumentMode) return true;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD mode = kNewestDocumentMode;
  const bool written = RegSetValueExW(key, executableName.c_str(), 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&mode),
                                      sizeof mode) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

unsigned long DocumentModeFor(const std::wstring& executableName) {
  DWORD mode = 0;
  DWORD size = sizeof mode;
  // RRF_RT_REG_DWORD makes a value of another type fail, so it reads as 0, just like a missing
  // one.
  if (RegGetValueW(HKEY_CURRENT_USER, kEmulationKey, executableName.c_str(), RRF_RT_REG_DWORD,
                   nullptr, &mode, &size) != ERROR_SUCCESS) {
    return 0;
  }
  return mode;
}

std::wstring OwnExecutableName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer's size means the path was cut off; the buffer then doubles,
    // from 260 to 520 and on, until the path fits.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
