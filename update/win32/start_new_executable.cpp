#include <windows.h>

#include <cstdio>
#include <string>

#include "package/win32/quoted_command_line.h"
#include "package/win32/wide_text.h"
#include "update_worker.h"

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
