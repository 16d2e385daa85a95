#pragma once

#include <string>

// The system's folder for scratch files, in the narrow form that a library
// opening files by a narrow name (minizip) takes, without a "/" at its end;
// false with the reason in `why`.
bool TemporaryFolder(std::string* folder, std::string* why);
