#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// An icon of the PNG's own size with its per-pixel alpha, for the
// notification area. Null, with the reason in `why`, when the PNG does not
// decode or the icon cannot be made; the caller destroys it (DestroyIcon).
HICON IconFromPng(const std::vector<uint8_t>& png, std::string* why);
