#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// A decimal reading with C's rules (leading white space, one sign, digits up
// to the first non-digit, nothing read is 0), saturated to 32 bits, as the
// fuzz targets' oracle for the launcher's own readers. It counts digits
// rather than accumulating, so it shares no overflow logic with them.
inline int32_t ReferenceDecimal(const std::string& text) {
  const char* p = text.c_str();
  while (*p != '\0' && std::strchr(" \t\n\v\f\r", *p) != nullptr) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  while (*p == '0') ++p;
  const size_t digits = std::strspn(p, "0123456789");
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = digits > 10 ? limit : (digits == 0 ? 0 : std::stoll(std::string(p, digits)));
  if (magnitude > limit) magnitude = limit;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}
