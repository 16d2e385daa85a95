/*
 * Keeps a shell link to the executable on a Windows desktop, either the public one or the user's
 * own. The path is normalised, the links in a folder are read one by one and compared with it, and
 * a new link is saved when none matches. Paths are UTF-8 in std::string and become wide text at
 * each system call. Links are read and written through COM, so the calling thread must have COM
 * initialised; otherwise creating the link object fails and the functions return false.
 */
#include "app/win32/desktop_shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "package/self_path.h"
#include "package/win32/wide_text.h"

namespace {

// Only this many shortcut files of a desktop are looked at.
constexpr int kMaxShortcutsLookedAt = 1001;
constexpr char kShortcutSuffix[] = ".lnk";

// Releases a COM interface at the end of its scope.
template <typename T>
struct Released {
  // Starts null, so an early return after a failed call releases nothing.
  T* pointer = nullptr;
  ~Released() {
    if (pointer) pointer->Release();
  }
};

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = Utf8FromWide(path);
  // The shell's buffer belongs to the caller and is freed whether or not the call succeeded; a
  // null pointer is accepted.
  CoTaskMemFree(path);
  return folder;
}

// An unknown folder, given as an empty string, equals nothing, not even another empty one. Letter
// case is ignored, as Windows file names normally do.
bool SameFolder(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() &&
         CompareStringOrdinal(WideFromUtf8(a).c_str(), -1, WideFromUtf8(b).c_str(), -1, TRUE) ==
             CSTR_EQUAL;
}

std::string CurrentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring folder(size, L'\0');
  // The first call counts the terminating null and this one does not: for C:\Games they return 9
  // and 8, so the resize drops the terminator.
  folder.resize(GetCurrentDirectoryW(size, folder.data()));
  return Utf8FromWide(folder);
}

}  // namespace

std::string NormalisedPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  // A result that does not fit means the current directory changed between the two calls; the path
  // is then returned as it came.
  if (written == 0 || written >= size) return path;
  full.resize(written);
  return Utf8FromWide(full);
}

bool GetShortcutTarget(const std::string& path, std::string* target) {
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.pointer)))) {
    return false;
  }
  Released<IPersistFile> file;
  if (FAILED(link.pointer->QueryInterface(IID_IPersistFile,
                                          reinterpret_cast<void**>(&file.pointer))) ||
      FAILED(file.pointer->Load(WideFromUtf8(path).c_str(), STGM_READ))) {
    return false;
  }
  // Zero-filled, so the text is terminated whatever GetPath writes. A link without a file path
  // makes it return S_FALSE, which counts as success, and the target comes out empty.
  std::vector<wchar_t> buffer(32768, L'\0');
  if (FAILED(link.pointer->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0))) {
    return false;
  }
  *target = Utf8FromWide(buffer.data());
  return true;
}

bool CreateShortcut(const std::string& target, const std::string& shortcutPath,
                    const std::string& iconPath) {
  Released<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.pointer)))) {
    return false;
  }
  if (FAILED(link.pointer->SetPath(WideFromUtf8(target).c_str()))) return false;
  if (!iconPath.empty() && FAILED(link.pointer->SetIconLocation(WideFromUtf8(iconPath).c_str(), 0))) {
    return false;
  }
  Released<IPersistFile> file;
  // The && order matters: Save is reached only once QueryInterface has filled the pointer.
  return SUCCEEDED(link.pointer->QueryInterface(IID_IPersistFile,
                                                reinterpret_cast<void**>(&file.pointer))) &&
         SUCCEEDED(file.pointer->Save(WideFromUtf8(shortcutPath).c_str(), FALSE));
}

bool FindShortcutTo(const std::string& target, const std::string& folder) {
  if (target.empty() || folder.empty()) return false;
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = WideFromUtf8(folder + "\\*" + kShortcutSuffix);
  HANDLE listing = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                    FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  // FindFirstFileExW has already filled the first entry, so the body runs before any
  // FindNextFileW. A directory whose name matches the pattern is not opened as a link but still
  // uses up one of the 1001 looks.
  for (int lookedAt = 0; !found && lookedAt < kMaxShortcutsLookedAt; ++lookedAt) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      std::string entryTarget;
      found = GetShortcutTarget(folder + "\\" + Utf8FromWide(entry.cFileName), &entryTarget) &&
              entryTarget == target;
    }
    if (!found && !FindNextFileW(listing, &entry)) break;
  }
  FindClose(listing);
  return found;
}

// True means that no other folder need be tried: a link was found or written, or there is no
// target to link to.
bool EnsureDesktopShortcut(const std::string& desktopFolder, const std::string& executablePath) {
  const std::string target = NormalisedPath(executablePath);
  if (target.empty() || FindShortcutTo(target, desktopFolder)) return true;
  const std::string name = BaseNameOf(target);
  if (name.empty()) return false;
  return CreateShortcut(target, desktopFolder + "\\" + name + kShortcutSuffix);
}

void EnsureDesktopShortcuts(const std::string& executablePath) {
  const std::string allUsers = KnownFolder(FOLDERID_PublicDesktop);
  const std::string own = KnownFolder(FOLDERID_Desktop);
  if (SameFolder(CurrentFolder(), allUsers)) return;
  const std::string target = NormalisedPath(executablePath);
  // The user's own desktop is searched before anything is written, so a link already there
  // prevents a second one on the public desktop.
  if (FindShortcutTo(target, own)) return;
  // Writing to the public desktop usually needs administrator rights; when it fails, the user's
  // own desktop is the fallback.
  if (!allUsers.empty() && EnsureDesktopShortcut(allUsers, executablePath)) return;
  if (!own.empty()) EnsureDesktopShortcut(own, executablePath);
}
