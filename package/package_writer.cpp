/*
 * Builds a ZIP archive in a scratch file with minizip and reads it back as bytes, and joins such
 * bytes to a copy of an executable. What MakeZip returns can go to WritePackageFile as `appended`.
 * Both answer false on failure, with the reason in `why`.
 */
#include "package_writer.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "files.h"
#include "temporary_folder.h"

namespace {

bool Error(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

bool MakeZip(const std::vector<ZipItem>& items, std::string* zip, std::string* why) {
  // minizip opens the archive by a narrow name.
  std::string folder;
  if (!TemporaryFolder(&folder, why)) return false;
  std::string patternText = folder + "/launcher-zip-XXXXXX";
  char* pattern = patternText.data();
  int fd = mkstemp(pattern);
  if (fd < 0) return Error(why, std::string("cannot create a temporary file: ") + std::strerror(errno));
  // mkstemp only reserves a unique name here; minizip opens the path itself and starts the archive
  // over the empty file.
  close(fd);
  const std::string path = pattern;
  zipFile file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!file) {
    unlink(path.c_str());
    return Error(why, "cannot create a ZIP archive in " + path);
  }
  bool ok = true;
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  for (const ZipItem& item : items) {
    zip_fileinfo info{};
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
    // tm_year counts from 1900, so 124 becomes 2024; tm_mon passes unchanged because both
    // structures count months from 0.
    info.tmz_date.tm_year = local.tm_year + 1900;
    const int method = item.deflate ? Z_DEFLATED : 0;
    const int level = item.deflate ? Z_BEST_COMPRESSION : 0;
    if (zipOpenNewFileInZip64(file, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              method, level, item.data.size() >= 0xffffffffu) != ZIP_OK ||
        zipWriteInFileInZip(file, item.data.data(), static_cast<unsigned>(item.data.size())) !=
            ZIP_OK ||
        zipCloseFileInZip(file) != ZIP_OK) {
      ok = false;
      Error(why, "cannot add " + item.name + " to the archive");
      break;
    }
  }
  // Runs even after an item failed, since it also frees minizip's handle; testing `ok` keeps the
  // first failure's reason in `why`.
  if (zipClose(file, nullptr) != ZIP_OK && ok) {
    ok = false;
    Error(why, "cannot finish the archive");
  }
  if (ok) ok = ReadRegularFile(path, kMaxToolInputBytes, zip, why);
  unlink(path.c_str());
  return ok;
}

bool WritePackageFile(const std::string& executablePath, const std::string& appended,
                      const std::string& outPath, std::string* why) {
  std::string executable;
  if (!ReadRegularFile(executablePath, kMaxToolInputBytes, &executable, why)) return false;
  // Written in two pieces, so that the package is never held twice in memory.
  std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(outPath, 0755, why);
  // The chain stops at the first failure, and a file not yet renamed is removed by its destructor.
  // Sync precedes the rename so that `outPath` never names unflushed bytes.
  return file && file->Write(executable.data(), executable.size(), why) &&
         file->Write(appended.data(), appended.size(), why) && file->Sync(why) &&
         file->CommitAs(outPath, why);
}
