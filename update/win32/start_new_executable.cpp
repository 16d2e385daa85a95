#include <windows.h>

#include <cstdio>
#include <string>

#include "package/win32/wide_text.h"
#include "update_worker.h"

namespace {

// One argument as the C runtime of the started program splits its command
// line back: in double quotes, a quote inside escaped with a backslash, and
// backslashes doubled where a quote follows them.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace

bool StartNewExecutableAndExit(const std::string& executablePath, std::string* why) {
  // The program is named on its own, and its command line is its own path
  // alone, quoted: nothing goes through a shell or a search of the PATH.
  const std::wstring program = WideFromUtf8(executablePath);
  std::wstring commandLine = QuotedArgument(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    if (why) *why = "cannot start " + executablePath + ": " + SystemErrorText(GetLastError());
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  // The whole process ends here, windows included; no library runs down
  // with it, so other threads cannot trip over destroyed objects.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}
