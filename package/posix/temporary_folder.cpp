/*
 * Answers /tmp for scratch files every time and cannot fail.
 */
#include "temporary_folder.h"

bool TemporaryFolder(std::string* folder, std::string*) {
  *folder = "/tmp";
  return true;
}
