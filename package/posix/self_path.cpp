/*
 * Finds the running executable by reading the /proc/self/exe link; a failed read gives an empty
 * string.
 */
#include "self_path.h"

#include <unistd.h>

#include <climits>
#include <vector>

std::string SelfExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}
