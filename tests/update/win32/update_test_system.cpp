/*
 * Gives the update's tests their Windows means: reading arguments, running a program, telling Wine
 * from Windows, holding a file open and setting the user's proxy. PlayerProxy works as a pair: its
 * constructor saves the registry value and writes a new one, and its destructor puts the old one
 * back through the key kept open in between. The file size functions only report that there is no
 * such limit.
 */
#include "update_test_system.h"

#include <windows.h>
#include <shellapi.h>

#include "package/win32/wide_text.h"

namespace {

constexpr wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kSettings[] = L"DefaultConnectionSettings";
constexpr uint32_t kDirect = 1;
constexpr uint32_t kNamedProxy = 2;

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  // Split by the system's own rules, as the C runtime of any program does.
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // A failed split gives null and so an empty list; LocalFree accepts null as well.
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

int RunToItsEnd(const std::string& program) {
  const std::wstring path = WideFromUtf8(program);
  // The quotes keep a path with spaces in one piece. CreateProcessW may write into its command
  // line, so it gets this string's own buffer.
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return -1;
  }
  DWORD status = static_cast<DWORD>(-1);
  // A program still running after a minute is ended, so that it does not outlive the test, and
  // counts as -1.
  if (WaitForSingleObject(started.hProcess, 60 * 1000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(started.hProcess, &status)) {
    TerminateProcess(started.hProcess, 1);
    status = static_cast<DWORD>(-1);
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}

bool RunsUnderWine() {
  // Wine's ntdll exports this function, Windows' own does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Windows has no limit on the size of a process's files.
bool HasFileSizeLimit() { return false; }
bool LimitFileSize(uint64_t) { return false; }
void RestoreFileSizeLimit() {}

std::shared_ptr<void> HoldOpenAgainstRenaming(const std::string& path) {
  // Sharing is granted for reading only; without FILE_SHARE_DELETE the system refuses to delete or
  // rename the file while the handle is open.
  const HANDLE held = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return nullptr;
  return std::shared_ptr<void>(held, CloseHandle);
}

bool FilesCanBeHeldAgainstRenaming() { return true; }

PlayerProxy::PlayerProxy(const std::string& hostAndPort) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  key_ = key;
  DWORD size = 0;
  // The first call asks only for the size. If there is no value, saved_ stays empty, which tells
  // the destructor to delete the value rather than restore it.
  if (RegQueryValueExW(key, kSettings, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    saved_.resize(size);
    RegQueryValueExW(key, kSettings, nullptr, nullptr, saved_.data(), &size);
  }
  // A version, a change counter, the kinds in use (direct and a named
  // proxy), then the proxy, the bypass list and the configuration script,
  // each as a length and 8-bit characters.
  std::string blob;
  const auto add = [&blob](uint32_t value) {
    blob.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  add(0x46);
  add(1);
  add(kDirect | kNamedProxy);
  // The length goes before the characters, with no terminating zero: "proxy:8080" is written as 10
  // and then its 10 bytes. The two zeros that follow are the lengths of an empty bypass list and
  // script.
  add(static_cast<uint32_t>(hostAndPort.size()));
  blob += hostAndPort;
  add(0);
  add(0);
  blob.append(32, '\0');
  RegSetValueExW(key, kSettings, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                 static_cast<DWORD>(blob.size()));
}

PlayerProxy::~PlayerProxy() {
  const HKEY key = static_cast<HKEY>(key_);
  if (saved_.empty()) {
    RegDeleteValueW(key, kSettings);
  } else {
    RegSetValueExW(key, kSettings, 0, REG_BINARY, saved_.data(),
                   static_cast<DWORD>(saved_.size()));
  }
  RegCloseKey(key);
}
