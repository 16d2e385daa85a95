#define SI_NO_CONVERSION
#include "local_state_file.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "ini_document.h"
#include "text_encoding.h"

namespace {

constexpr const char* kSection = "config";
constexpr size_t kActorBuffer = 100;  // name bytes plus a terminating zero

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes `text` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  bool ok = written == text.size() && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace

LocalStateFile::LocalStateFile(std::string executablePath)
    : executablePath_(std::move(executablePath)) {}

bool LocalStateFile::GetStateFilePath(std::string* path) const {
  size_t slash = executablePath_.rfind('/');
  if (slash == std::string::npos) return false;
  if (slash + 1 > kMaxFolderBytes) return false;
  *path = executablePath_.substr(0, slash + 1) + "config.ini";
  return true;
}

std::string LocalStateFile::ReadValue(const std::string& key, const std::string& fallback) const {
  std::string path, text;
  if (!GetStateFilePath(&path) || !ReadWholeFile(path, &text)) return fallback;
  IniDocument ini;
  if (!ini.Load(text)) return fallback;
  return ini.GetText(kSection, key, fallback);
}

bool LocalStateFile::WriteValue(const std::string& key, const std::string& value) const {
  std::string path, text;
  if (!GetStateFilePath(&path)) return false;
  // Other sections and keys a person may have added stay as they are.
  CSimpleIniA ini(false, false, false);
  if (ReadWholeFile(path, &text) && ini.LoadData(text.data(), text.size()) < 0) return false;
  ini.SetSpaces(false);
  ini.SetValue(kSection, key.c_str(), value.c_str());
  std::string out;
  if (ini.Save(out) < 0) return false;
  // Profile files end lines with CR LF.
  std::string crlf;
  crlf.reserve(out.size() + out.size() / 8);
  for (char c : out) {
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf.push_back('\r');
    crlf.push_back(c);
  }
  return ReplaceFile(path, crlf);
}

bool LocalStateFile::CheckFirstRun() const {
  std::string path;
  if (!GetStateFilePath(&path)) return false;
  if (ReadValue("first_run", "1") == "0") return false;
  WriteValue("first_run", "0");
  return true;
}

bool LocalStateFile::WriteLastLoginActor(const std::string& utf8Name) const {
  std::string name;
  // A line break would end the value early and let the rest of the name
  // become entries of its own.
  if (utf8Name.find_first_of("\r\n") != std::string::npos) return false;
  if (utf8Name.empty() || !Utf8ToGb18030(utf8Name, &name)) return false;
  if (name.empty() || name.size() + 1 > kActorBuffer) return false;
  return WriteValue("last_login_actor", name);
}
