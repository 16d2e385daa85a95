/*
 * Asks the standard library for the temporary folder, with forward slashes, and turns its
 * exception into a false answer.
 */
#include "temporary_folder.h"

#include <exception>
#include <filesystem>

bool TemporaryFolder(std::string* folder, std::string* why) {
  try {
    *folder = std::filesystem::temp_directory_path().generic_string();
  } catch (const std::exception&) {
    if (why) *why = "cannot find the temporary folder";
    return false;
  }
  if (!folder->empty() && folder->back() == '/') folder->pop_back();
  return true;
}
