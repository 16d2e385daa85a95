/*
 * Turns each version text into a pair of numbers and compares the pairs, major first, so "1.10" is
 * newer than "1.9" although it sorts lower as text.
 */
#include "version_text.h"

#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t ReadNumber(std::string_view part) {
  size_t i = 0;
  while (i < part.size() && IsSpace(part[i])) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  // 64 bits leave room for the step past the limit: at most 2147483648 * 10 + 9 before it is cut
  // back.
  int64_t value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
    value = value * 10 + (part[i] - '0');
    // Past the 32-bit range the number stays at the limit however long it is.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
      value = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    }
  }
  if (negative) value = -value;
  // The limit is one above the largest int32_t so that -2147483648 can be reached; without a minus
  // sign it comes down to 2147483647 here.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

void ParseVersion(std::string_view text, int32_t* major, int32_t* minor) {
  int32_t* targets[] = {major, minor};
  size_t found = 0;
  size_t start = 0;
  while (found < 2 && start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    // Only a non-empty part uses up a target, so "1..30" gives 1 and 30.
    if (dot > start) *targets[found++] = ReadNumber(text.substr(start, dot - start));
    start = dot + 1;
  }
}

bool IsNewerVersion(std::string_view installed, std::string_view candidate) {
  // The zeros matter: ParseVersion leaves minor untouched for "2", which thus equals "2.0".
  int32_t installedMajor = 0, installedMinor = 0, candidateMajor = 0, candidateMinor = 0;
  ParseVersion(installed, &installedMajor, &installedMinor);
  ParseVersion(candidate, &candidateMajor, &candidateMinor);
  return installedMajor < candidateMajor ||
         (installedMajor == candidateMajor && installedMinor < candidateMinor);
}
