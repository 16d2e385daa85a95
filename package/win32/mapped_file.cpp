/*
 * Maps a whole file for reading, opened by path or through a descriptor the caller already holds.
 * Both ways drop the previous view first, then share one helper that checks the handle, creates
 * the mapping and fills in the pointer and size only on success, so a failed call leaves the
 * object empty.
 */
#include "mapped_file.h"

#include <io.h>
#include <windows.h>


#include "win32/wide_text.h"

void MappedFile::Release() {
  if (data_) UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

namespace {

bool MapHandle(HANDLE file, const std::string& name, const std::string& mapMessage,
               Failure* why, const uint8_t** data, size_t* size) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Fail(why, "", "cannot read " + name + ": not a regular file");
  }
  const uint64_t length = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // Windows refuses to create a mapping of a zero-length file, so this case is answered first with
  // its own message.
  if (length == 0) return Fail(why, mapMessage, "cannot map " + name + ": the file is empty");
  // The view is private to this process (copy-on-write), as on POSIX.
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    return Fail(why, mapMessage, "cannot map " + name + ": " + SystemErrorText(GetLastError()));
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // Read before CloseHandle, which could overwrite the error of a failed MapViewOfFile.
  const DWORD error = GetLastError();
  CloseHandle(mapping);  // the view keeps the mapping alive
  if (!view) return Fail(why, mapMessage, "cannot map " + name + ": " + SystemErrorText(error));
  *data = static_cast<const uint8_t*>(view);
  *size = static_cast<size_t>(length);
  return true;
}

}  // namespace

bool MappedFile::Map(const std::string& path, const std::string& mapMessage, Failure* why) {
  Release();
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Fail(why, "", "cannot open " + path + ": " + SystemErrorText(GetLastError()));
  }
  const bool ok = MapHandle(file, path, mapMessage, why, &data_, &size_);
  // The view does not need the file handle, so it is closed on success as well as on failure.
  CloseHandle(file);
  return ok;
}

bool MappedFile::MapDescriptor(int fd, const std::string& name, const std::string& mapMessage,
                               Failure* why) {
  Release();
  // The descriptor keeps owning this handle, so it is not closed here.
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return Fail(why, "", "cannot read " + name);
  return MapHandle(file, name, mapMessage, why, &data_, &size_);
}
