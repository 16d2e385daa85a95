#include "package_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace {

bool Error(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error(why, "cannot read " + path + ": " + std::strerror(errno));
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return Error(why, "cannot read " + path);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                         std::string* why) {
  const std::string temporary = path + ".part";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Error(why, "cannot write " + temporary + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const int writeError = errno;
  bool ok = done == bytes.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(temporary.c_str());
    return Error(why, "cannot write " + temporary + ": " + std::strerror(writeError));
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return Error(why, "cannot rename " + temporary + " to " + path + ": " + std::strerror(error));
  }
  return true;
}

bool MakeZip(const std::vector<ZipItem>& items, std::string* zip, std::string* why) {
  char pattern[] = "/tmp/launcher-zip-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return Error(why, std::string("cannot create a temporary file: ") + std::strerror(errno));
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
  localtime_r(&now, &local);
  for (const ZipItem& item : items) {
    zip_fileinfo info{};
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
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
  if (zipClose(file, nullptr) != ZIP_OK && ok) {
    ok = false;
    Error(why, "cannot finish the archive");
  }
  if (ok) ok = ReadFileBytes(path, zip, why);
  unlink(path.c_str());
  return ok;
}

bool WritePackageFile(const std::string& executablePath, const std::string& appended,
                      const std::string& outPath, std::string* why) {
  std::string executable;
  if (!ReadFileBytes(executablePath, &executable, why)) return false;
  return WriteFileAtomically(outPath, executable + appended, 0755, why);
}
