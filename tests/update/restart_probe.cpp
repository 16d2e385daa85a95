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
#include "update_test_system.h"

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

int main(int argc, char** argv) {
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

  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::string text = self + "\n";
  for (const std::string& argument : arguments) text += argument + "\n";
  if (!WriteFileAtomically(FolderOf(self) + "/started", text, 0644, &why)) {
    std::fprintf(stderr, "restart_probe: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
