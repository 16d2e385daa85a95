/*
 * Splits a path at its last separator into folder and bare name.
 */
#include "self_path.h"

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparators);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" stays whole, while "a.b.c" gives "a.b".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}
