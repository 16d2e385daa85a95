#include "memory_zip.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace {

// minizip reads through these callbacks; the stream is the source itself, and
// the source allows one open stream, which is all the reader ever opens.
voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int mode) {
  auto* source = static_cast<MemoryZipSource*>(opaque);
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  if (source->inUse) return nullptr;
  source->inUse = true;
  source->position = 0;
  return source;
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* source = static_cast<MemoryZipSource*>(stream);
  const uint64_t total = source->bytes.size();
  if (source->position >= total) return 0;
  uLong count = static_cast<uLong>(std::min<uint64_t>(size, total - source->position));
  std::memcpy(buffer, source->bytes.data() + source->position, count);
  source->position += count;
  return count;
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
  return static_cast<MemoryZipSource*>(stream)->position;
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* source = static_cast<MemoryZipSource*>(stream);
  const uint64_t total = source->bytes.size();
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = source->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
  }
  // A position outside the range is an error, never a later read past it.
  if (offset > total || base > total - offset) return -1;
  source->position = base + offset;
  return 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf stream) {
  static_cast<MemoryZipSource*>(stream)->inUse = false;
  return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf) { return 0; }

}  // namespace

void* OpenZipInMemory(MemoryZipSource* source) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenStream;
  functions.zread_file = ReadStream;
  functions.zwrite_file = WriteStream;
  functions.ztell64_file = TellStream;
  functions.zseek64_file = SeekStream;
  functions.zclose_file = CloseStream;
  functions.zerror_file = StreamError;
  functions.opaque = source;
  return unzOpen2_64("package", &functions);
}
