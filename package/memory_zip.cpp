#include "memory_zip.h"

#include <zip.h>

std::unique_ptr<MemoryZip> MemoryZip::Open(std::span<const uint8_t> bytes, std::string* why) {
  zip_error_t error;
  zip_error_init(&error);
  // A buffer source with no free flag reads the caller's bytes where they are:
  // nothing of the archive is copied.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    if (source) zip_source_free(source);
    if (why) *why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return nullptr;
  }
  zip_error_fini(&error);
  return std::unique_ptr<MemoryZip>(new MemoryZip(archive));
}

MemoryZip::MemoryZip(zip* archive) : archive_(archive) {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  count_ = count > 0 ? static_cast<uint64_t>(count) : 0;
  index_.reserve(count_);
  for (uint64_t i = 0; i < count_; ++i) {
    // The first of several equal names wins, as a walk from the start finds it.
    if (const char* name = Name(i)) index_.emplace(name, i);
  }
}

MemoryZip::~MemoryZip() {
  // Read-only: discarding never writes, and it releases the source as well.
  zip_discard(archive_);
}

const char* MemoryZip::Name(uint64_t index) const {
  if (index >= count_) return nullptr;
  return zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
}

bool MemoryZip::Locate(const std::string& name, uint64_t* index) const {
  auto found = index_.find(name);
  if (found == index_.end()) return false;
  *index = found->second;
  return true;
}

bool MemoryZip::Stat(uint64_t index, Entry* entry) const {
  if (index >= count_) return false;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0) return false;
  const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
  if ((stat.valid & needed) != needed) return false;
  entry->size = stat.size;
  entry->compressedSize = stat.comp_size;
  entry->method = stat.comp_method;
  return true;
}

bool MemoryZip::Read(uint64_t index, uint8_t* buffer, size_t size) const {
  if (index >= count_) return false;
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) return false;
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    const zip_int64_t n = zip_fread(file, buffer + done, size - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // libzip checks the CRC and the length when a read reaches the item's end,
  // so one more read must find that end and nothing more.
  uint8_t beyond;
  if (ok && zip_fread(file, &beyond, 1) != 0) ok = false;
  zip_fclose(file);
  return ok;
}
