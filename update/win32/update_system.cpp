#include "update_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "package/files.h"
#include "package/win32/wide_text.h"

namespace {

bool ErrorText(std::string* why, DWORD error) {
  if (why) *why = SystemErrorText(error);
  return false;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The file number of an open file: what makes it this file on its volume,
// whatever names it has.
bool FileIndex(HANDLE file, uint64_t* index) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  *index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

// The headers of a Windows image lie in its first page, mapped whole.
constexpr size_t kOwnHeaderBytes = 4096;

}  // namespace

bool ReadOwnExecutableHeader(std::string* bytes, std::string* why) {
  // The image the system loaded, not the file by its name: the name may
  // hold another file by now (an update in progress, say).
  const auto* base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  if (!base) return ErrorText(why, GetLastError());
  bytes->assign(base, kOwnHeaderBytes);
  return true;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WideFromUtf8(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool RemoveName(const std::string& path, bool* missing, std::string* why) {
  *missing = false;
  // A link or a junction is removed itself: DeleteFileW never follows one.
  if (DeleteFileW(WideFromUtf8(path).c_str())) return true;
  const DWORD error = GetLastError();
  *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return ErrorText(why, error);
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string* why) {
  // A running program's file may be renamed though not removed, which is
  // what moves the running launcher aside. MOVEFILE_WRITE_THROUGH returns
  // once the rename is on the disk.
  if (MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  return ErrorText(why, GetLastError());
}

bool AddName(const std::string&, const std::string&, bool* unsupported, std::string* why) {
  // A second name of a running program's file could never be removed while
  // it runs, nor its first name replaced: the running launcher is renamed.
  *unsupported = true;
  if (why) *why = "a running program's file keeps its names on Windows";
  return false;
}

bool NamesOpenFile(int fd, const std::string& path) {
  // The update asks only about names in the folder where the open file was
  // made, so both are on one volume and the file number alone tells files
  // apart. (The volume's number would not help: Wine 8 answers 0 for it on
  // a handle whose file was renamed since it was opened.) The name is
  // opened for its attributes only, sharing everything, without following
  // a link or junction at `path`.
  HANDLE named = CreateFileW(WideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  uint64_t openIndex = 0, namedIndex = 0;
  const bool same = FileIndex(HandleOf(fd), &openIndex) && FileIndex(named, &namedIndex) &&
                    openIndex == namedIndex;
  CloseHandle(named);
  return same;
}

bool MakeRunnableLike(TemporaryFile*, const std::string&, std::string*) {
  // Windows has no run bit: a file runs by its ending and its access list,
  // which the download took from the executable's folder as the installed
  // executable did.
  return true;
}

bool ReadInPieces(int fd, const TakeBytes& take, std::string* why) {
  HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return ErrorText(why, ERROR_INVALID_HANDLE);
  // A read at an offset moves the file's own position on Windows; it is put
  // back, so that whoever writes through the descriptor next writes where
  // it left off.
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT)) {
    return ErrorText(why, GetLastError());
  }
  std::vector<uint8_t> buffer(256 * 1024);
  uint64_t offset = 0;
  bool ok = true;
  DWORD error = 0;
  for (;;) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, &at)) {
      error = GetLastError();
      // Reading at or past the end answers this instead of zero bytes.
      ok = error == ERROR_HANDLE_EOF;
      break;
    }
    if (n == 0) break;
    take(buffer.data(), n);
    offset += n;
  }
  SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  return ok || ErrorText(why, error);
}

bool ReadFileInPieces(const std::string& path, const TakeBytes& take, std::string* why) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorText(why, GetLastError());
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    if (why) *why = "no descriptor left";
    return false;
  }
  const bool ok = ReadInPieces(fd, take, why);
  _close(fd);
  return ok;
}
