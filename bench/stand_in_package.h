#pragma once

#include <string>

// A package shaped like the sample one, for benchmarking where the sample has
// not been built: `executable` followed by a ZIP of a configuration text, a
// 1448 x 836 launcher artwork with an irregular, soft alpha outline, the
// sprite sheet, the logo and two links' button faces.
bool BuildStandInPackage(const std::string& executable, const std::string& outPath,
                         std::string* why);
