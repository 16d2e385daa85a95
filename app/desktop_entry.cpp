#include "desktop_entry.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "package/files.h"
#include "package/self_path.h"
#include "package/text_encoding.h"

namespace {

// The Windows original gave up after this many shortcut files; a desktop
// crowded beyond it gets a new entry rather than a long scan.
constexpr int kMaxEntriesLookedAt = 1001;
constexpr char kEntrySuffix[] = ".desktop";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsCurrentDirectory(const std::string& folder) {
  // Compared as folders, not as spellings: a trailing slash or a symbolic
  // link in $XDG_DESKTOP_DIR still names the same place.
  struct stat here {}, there {};
  if (stat(".", &here) != 0 || stat(folder.c_str(), &there) != 0) return false;
  return here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

// The lines of `text`, split at LF (a CR before it stays in the line).
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    lines.push_back(text.substr(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 1;
  }
  return lines;
}

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs text: the last assignment
// of the form "$HOME/..." or "/...", in double quotes, as the shell reads it.
std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& home) {
  static const std::string kKey = "XDG_DESKTOP_DIR=";
  std::string found;
  for (std::string line : SplitLines(text)) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, kKey.size(), kKey) != 0) continue;
    at += kKey.size();
    if (at >= line.size() || line[at] != '"') continue;
    std::string value;
    bool closed = false;
    for (size_t i = at + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      if (!home.empty()) found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  return found;
}

// Entries and user-dirs.dirs are read only when they are regular files of at
// most this size: a pipe or device carrying the entry suffix must not block
// the start, and a huge file must not be loaded.
bool ReadSmallFile(const std::string& path, std::string* bytes) {
  return ReadRegularFile(path, kMaxSmallFileBytes, bytes, nullptr);
}

// Desktop-entry string values escape "\", newline, tab and carriage return;
// "\s" is a space.
std::string EscapeStringValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeStringValue(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:
        out += '\\';
        out += text[i];
    }
  }
  return out;
}

// The Exec value of the [Desktop Entry] group, as written in the file.
bool FindExecValue(const std::string& text, std::string* value) {
  bool inMainGroup = false;
  for (std::string line : SplitLines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    size_t keyEnd = line.find_last_not_of(" \t", equals == 0 ? 0 : equals - 1);
    if (keyEnd == std::string::npos || line.substr(0, keyEnd + 1) != "Exec") continue;
    size_t valueStart = line.find_first_not_of(" \t", equals + 1);
    *value = valueStart == std::string::npos ? "" : line.substr(valueStart);
    return true;
  }
  return false;
}

}  // namespace

std::string UserDesktopFolder() {
  std::string fromEnvironment = Environment("XDG_DESKTOP_DIR");
  if (!fromEnvironment.empty() && fromEnvironment[0] == '/') return fromEnvironment;
  const std::string home = HomeFolder();
  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (configHome.empty() || configHome[0] != '/') {
    if (home.empty()) return {};
    configHome = home + "/.config";
  }
  std::string userDirs;
  if (ReadSmallFile(configHome + "/user-dirs.dirs", &userDirs)) {
    std::string folder = DesktopFolderFromUserDirs(userDirs, home);
    if (!folder.empty()) return folder;
  }
  if (home.empty()) return {};
  return home + "/Desktop";
}

void EnsureDesktopEntry(const std::string& executablePath) {
  const std::string folder = UserDesktopFolder();
  // The folder is never created: a desktop without one shows no entries.
  if (folder.empty() || !IsDirectory(folder)) return;
  // Started from the desktop itself, the executable is already in view.
  if (IsCurrentDirectory(folder)) return;
  EnsureDesktopShortcut(folder, executablePath);
}

void EnsureDesktopShortcut(const std::string& desktopFolder, const std::string& executablePath) {
  const std::string target = NormalisedPath(executablePath);
  if (target.empty() || FindShortcutTo(target, desktopFolder)) return;
  const std::string name = BaseNameOf(target);
  if (name.empty()) return;
  // The normalised path is written, so that the next start finds this entry.
  CreateShortcut(target, desktopFolder + "/" + name + kEntrySuffix);
}

bool FindShortcutTo(const std::string& target, const std::string& folder) {
  if (target.empty() || folder.empty()) return false;
  DIR* listing = opendir(folder.c_str());
  if (!listing) return false;
  const std::string suffix = kEntrySuffix;
  int lookedAt = 0;
  bool found = false;
  while (!found && lookedAt < kMaxEntriesLookedAt) {
    const dirent* entry = readdir(listing);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    ++lookedAt;
    std::string entryTarget;
    found = GetShortcutTarget(folder + "/" + name, &entryTarget) && entryTarget == target;
  }
  closedir(listing);
  return found;
}

bool GetShortcutTarget(const std::string& path, std::string* target) {
  std::string text, execValue;
  if (!ReadSmallFile(path, &text) || !FindExecValue(text, &execValue)) return false;
  return FirstExecArgument(execValue, target);
}

bool CreateShortcut(const std::string& target, const std::string& shortcutPath,
                    const std::string& iconPath) {
  // Desktop files are UTF-8; a name in the legacy code page is converted for
  // display. The Exec target keeps its bytes so that it names the file.
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + EscapeStringValue(ToDisplayText(BaseNameOf(target))) + "\n";
  text += "Exec=" + QuoteExecArgument(target) + "\n";
  if (!iconPath.empty()) text += "Icon=" + EscapeStringValue(iconPath) + "\n";
  // Desktops run only entries marked executable. The file is written under a
  // fresh unpredictable name, so no link planted in the folder is followed
  // or has its target made executable.
  return WriteFileAtomically(shortcutPath, text, 0755, nullptr);
}

std::string NormalisedPath(const std::string& path) {
  if (path.empty()) return path;
  std::string absolute = path;
  if (path[0] != '/') {
    std::vector<char> buffer(4096);
    if (!getcwd(buffer.data(), buffer.size())) return path;
    absolute = std::string(buffer.data()) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string QuoteExecArgument(const std::string& argument) {
  // Always quoted, so no reserved character needs a special case; inside
  // the quotes ", `, $ and \ take a backslash, and % doubles because it
  // introduces field codes everywhere on the line.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return EscapeStringValue(quoted);
}

bool FirstExecArgument(const std::string& execValue, std::string* argument) {
  const std::string line = UnescapeStringValue(execValue);
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  std::string word;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
    if (line[i] != '"') {
      word += line[i++];
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && i < line.size() &&
          (line[i] == '"' || line[i] == '`' || line[i] == '$' || line[i] == '\\')) {
        c = line[i++];
      }
      word += c;
    }
    if (!closed) return false;
  }
  std::string unescaped;
  for (size_t k = 0; k < word.size(); ++k) {
    unescaped += word[k];
    if (word[k] == '%' && k + 1 < word.size() && word[k + 1] == '%') ++k;
  }
  *argument = unescaped;
  return !unescaped.empty();
}
