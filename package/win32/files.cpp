#define _CRT_RAND_S  // rand_s, the system's own random generator
#include "files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "bounded_read.h"
#include "self_path.h"
#include "win32/wide_text.h"

namespace {

// A temporary file's name is "." + the target's name + "." + random
// characters; the target's part is cut so that the whole stays a valid name.
constexpr size_t kMaxNameBytesFromTarget = 200;
constexpr int kRandomCharacters = 12;
constexpr int kCreateAttempts = 100;

bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

bool FailWithError(std::string* why, const std::string& what, DWORD error) {
  return Fail(why, what + ": " + SystemErrorText(error));
}

bool ReadFailed(std::string* why, ReadProblem* problem, ReadProblem kind, std::string text) {
  if (problem) *problem = kind;
  return Fail(why, std::move(text));
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of `path` with its separator ("" when it has none, which
// means the current folder).
std::string FolderWithSeparator(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

// Random characters from the system's generator, so that nobody can guess
// the name a temporary file will get and plant something there first.
std::string RandomName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  for (int i = 0; i < kRandomCharacters; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return {};
    name.push_back(kAlphabet[value % (sizeof kAlphabet - 1)]);
  }
  return name;
}

}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                     std::string* why, ReadProblem* problem, FinalLink finalLink) {
  if (problem) *problem = ReadProblem::kNone;
  const bool follow = finalLink == FinalLink::kFollow;
  const std::wstring wide = WideFromUtf8(path);
  // A link or a junction is a reparse point; refused, it is opened as
  // itself (FILE_FLAG_OPEN_REPARSE_POINT) and never followed.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return ReadFailed(why, problem, IsMissing(error) ? ReadProblem::kMissing : ReadProblem::kFailed,
                      "cannot read " + path + ": " + SystemErrorText(error));
  }
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return ReadFailed(why, problem, ReadProblem::kLink, path + " is a link");
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return ReadFailed(why, problem, ReadProblem::kNotRegular, path + " is not a regular file");
  }
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return ReadFailed(why, problem, IsMissing(error) ? ReadProblem::kMissing : ReadProblem::kFailed,
                      "cannot read " + path + ": " + SystemErrorText(error));
  }
  struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
  } closer{file};
  // The handle is checked again: the name may have changed since the look.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ReadFailed(why, problem, ReadProblem::kNotRegular, path + " is not a regular file");
  }
  if (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return ReadFailed(why, problem, ReadProblem::kLink, path + " is a link");
  }
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return ReadBounded(
      path, size, maxBytes,
      [&](char* into, size_t room, std::string* error) -> int64_t {
        const DWORD step = static_cast<DWORD>(std::min<size_t>(room, 1u << 30));
        DWORD n = 0;
        if (ReadFile(file, into, step, &n, nullptr)) return n;
        *error = SystemErrorText(GetLastError());
        return -1;
      },
      bytes, why, problem);
}

std::unique_ptr<TemporaryFile> TemporaryFile::Create(const std::string& folder,
                                                     const std::string& prefix, unsigned mode,
                                                     std::string* why) {
  if (prefix.find_first_of(kPathSeparators) != std::string::npos) {
    Fail(why, "a temporary file's name cannot hold a folder separator: " + prefix);
    return nullptr;
  }
  std::string base = folder.empty() ? std::string(".") : folder;
  if (base.find_last_of(kPathSeparators) != base.size() - 1) base += '\\';
  // Windows has no execute bit and no mode bits: a new file takes the
  // access list its folder hands down (the private folders under
  // %LOCALAPPDATA% are the player's alone).
  (void)mode;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string random = RandomName();
    if (random.empty()) {
      Fail(why, "cannot create a file in " + base + ": no random name");
      return nullptr;
    }
    std::string path = base + prefix + random;
    // CREATE_NEW never opens what was there before, a link included. Other
    // processes may not open it for writing; a rename while it is open
    // needs FILE_SHARE_DELETE.
    HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      FailWithError(why, "cannot create a file in " + base, error);
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      CloseHandle(file);
      DeleteFileW(WideFromUtf8(path).c_str());
      Fail(why, "cannot create a file in " + base + ": no descriptor left");
      return nullptr;
    }
    return std::unique_ptr<TemporaryFile>(new TemporaryFile(fd, std::move(path)));
  }
  Fail(why, "cannot create a file in " + base + ": every name tried was taken");
  return nullptr;
}

std::unique_ptr<TemporaryFile> TemporaryFile::CreateBeside(const std::string& target,
                                                           unsigned mode, std::string* why) {
  const std::string prefix = "." + NameOf(target).substr(0, kMaxNameBytesFromTarget) + ".";
  const std::string folder = FolderWithSeparator(target);
  return Create(folder.empty() ? std::string(".") : folder, prefix, mode, why);
}

TemporaryFile::~TemporaryFile() {
  _close(fd_);
  if (!committed_) DeleteFileW(WideFromUtf8(path_).c_str());
}

bool TemporaryFile::Write(const void* data, size_t size, std::string* why) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const DWORD step = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(file, bytes + done, step, &n, nullptr)) {
      return FailWithError(why, "cannot write " + path_, GetLastError());
    }
    if (n == 0) return Fail(why, "cannot write " + path_ + ": nothing was written");
    done += n;
  }
  return true;
}

bool TemporaryFile::Sync(std::string* why) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  return FlushFileBuffers(file) || FailWithError(why, "cannot flush " + path_, GetLastError());
}

// MoveFileExW replaces the name at `path`: a link or a junction there is
// replaced, not followed. MOVEFILE_WRITE_THROUGH returns once the move is
// on the disk, which is what flushing the folder does on POSIX.
bool TemporaryFile::CommitAs(const std::string& path, std::string* why) {
  if (committed_) return Fail(why, path_ + " is in place already");
  if (!MoveFileExW(WideFromUtf8(path_).c_str(), WideFromUtf8(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FailWithError(why, "cannot rename " + path_ + " to " + path, GetLastError());
  }
  committed_ = true;
  path_ = path;
  return true;
}

bool TemporaryFile::CommitAsNew(const std::string& path, std::string* why) {
  if (committed_) return Fail(why, path_ + " is in place already");
  if (!MoveFileExW(WideFromUtf8(path_).c_str(), WideFromUtf8(path).c_str(),
                   MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      return Fail(why, path + " exists already");
    }
    return FailWithError(why, "cannot rename " + path_ + " to " + path, error);
  }
  committed_ = true;
  path_ = path;
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                         std::string* why) {
  std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(path, mode, why);
  return file && file->Write(bytes.data(), bytes.size(), why) && file->Sync(why) &&
         file->CommitAs(path, why);
}
