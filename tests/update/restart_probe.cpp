// Stands for both launchers in the restart test. With a file "restart-to"
// beside it, it is the old one: it starts the program named there as an
// update does. Else it is the new one: it writes what it was started with
// into "started" beside itself (its own path, then each argument, one a
// line) and ends.
#include <cstdio>
#include <string>
#include <vector>

#include "package/files.h"
#include "package/self_path.h"
#include "update/update_worker.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "package/win32/wide_text.h"
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  const std::string self = SelfExecutablePath();
  std::string target, why;
  if (ReadRegularFile(FolderOf(self) + "/restart-to", kMaxSmallFileBytes, &target, nullptr)) {
    StartNewExecutableAndExit(target, &why);
    std::fprintf(stderr, "restart_probe: %s\n", why.c_str());
    return 3;
  }

  std::vector<std::string> arguments;
#ifdef _WIN32
  // Split by the system's own rules, as the C runtime of any program does.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
#else
  arguments.assign(argv, argv + argc);
#endif
  std::string text = self + "\n";
  for (const std::string& argument : arguments) text += argument + "\n";
  if (!WriteFileAtomically(FolderOf(self) + "/started", text, 0644, &why)) {
    std::fprintf(stderr, "restart_probe: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
