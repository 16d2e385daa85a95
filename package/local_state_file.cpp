#include "local_state_file.h"

#include "files.h"
#include "ini_document.h"
#include "self_path.h"
#include "text_encoding.h"

namespace {

constexpr const char* kSection = "config";
constexpr size_t kActorBuffer = 100;  // name bytes plus a terminating zero
constexpr unsigned kStateFileMode = 0644;

}  // namespace

LocalStateFile::LocalStateFile(std::string executablePath)
    : executablePath_(std::move(executablePath)) {}

bool LocalStateFile::GetStateFilePath(std::string* path) const {
  size_t slash = executablePath_.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return false;
  if (slash + 1 > kMaxFolderBytes) return false;
  *path = executablePath_.substr(0, slash + 1) + "config.ini";
  return true;
}

std::string LocalStateFile::ReadValue(const std::string& key, const std::string& fallback) const {
  std::string path, text;
  if (!GetStateFilePath(&path) ||
      !ReadRegularFile(path, kMaxSmallFileBytes, &text, nullptr, nullptr, FinalLink::kRefuse)) {
    return fallback;
  }
  IniDocument ini;
  if (!ini.Load(text)) return fallback;
  return ini.GetText(kSection, key, fallback);
}

bool LocalStateFile::WriteValue(const std::string& key, const std::string& value) const {
  std::string path, text;
  if (!GetStateFilePath(&path)) return false;
  // The file is rewritten from what a read of it sees, so other sections and
  // keys a person added stay, and a write never changes what a later read
  // finds for another key. A file that cannot be read (not a regular file,
  // too large) is left alone rather than replaced by one that lost it. A
  // link in its place is never read, so what it names is never copied into
  // a file beside the executable; it is replaced by a file of its own.
  IniDocument ini;
  ReadProblem problem = ReadProblem::kNone;
  if (ReadRegularFile(path, kMaxSmallFileBytes, &text, nullptr, &problem, FinalLink::kRefuse)) {
    if (!ini.Load(text)) return false;
  } else if (problem != ReadProblem::kMissing && problem != ReadProblem::kLink) {
    return false;
  }
  std::string out;
  return ini.SetText(kSection, key, value) && ini.Save(&out) &&
         WriteFileAtomically(path, out, kStateFileMode, nullptr);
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
