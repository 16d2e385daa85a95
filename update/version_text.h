#pragma once

#include <cstdint>
#include <string_view>

// Version texts such as "1.30": dot-separated parts of which only the first
// two count, each read as a decimal number.

// Splits `text` at dots, skipping empty parts, and reads the first part into
// `major` and the second into `minor` the way atoi does (leading white space
// and a sign allowed, reading stops at the first non-digit, no digits give 0;
// values beyond 32 bits are clamped). A number with no part to read keeps
// the value the caller gave it.
void ParseVersion(std::string_view text, int32_t* major, int32_t* minor);

// Whether `candidate` names a later version than `installed`: a greater major
// number, or the same major and a greater minor. Missing parts count as 0.
bool IsNewerVersion(std::string_view installed, std::string_view candidate);
