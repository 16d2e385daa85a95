// Stands for both launchers in the restart tests. With a file "update-from"
// beside it, it is the old one being updated while it runs: it removes that
// file, puts the build named there in its own place as the update does, and
// starts it. With a file "restart-to" beside it, it is the old one at the
// end of an update: it starts the program named there. Else it is the new
// one: it writes what it was started with into "started" beside itself (its
// own path, then each argument, one a line) and ends.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "package/files.h"
#include "package/self_path.h"
#include "update/update_files.h"
#include "update/update_worker.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "package/win32/wide_text.h"
#endif

namespace {

// The running executable's own file goes aside for `build`, which starts.
int UpdateInPlace(const std::string& self, const std::string& marker) {
  std::string buildPath, build, why;
  std::unique_ptr<TemporaryFile> download;
  const bool ok =
      ReadRegularFile(marker, kMaxSmallFileBytes, &buildPath, &why) &&
      WriteFileAtomically(marker, "", 0644, &why) &&
      ReadRegularFile(buildPath, kMaxToolInputBytes, &build, &why) &&
      (download = TemporaryFile::Create(FolderOf(self), kUpdateDownloadPrefix, 0600, &why)) &&
      download->Write(build.data(), build.size(), &why) &&
      ReplaceExecutable(download.get(), self, &why);
  if (ok) {
    download.reset();
    StartNewExecutableAndExit(self, &why);
  }
  std::fprintf(stderr, "restart_probe: %s\n", why.c_str());
  return 3;
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  const std::string self = SelfExecutablePath();
  std::string target, why;
  const std::string updateMarker = FolderOf(self) + "/update-from";
  if (ReadRegularFile(updateMarker, kMaxSmallFileBytes, &target, nullptr) && !target.empty()) {
    return UpdateInPlace(self, updateMarker);
  }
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
