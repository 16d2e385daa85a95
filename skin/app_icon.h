#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The icon of the program's windows and tray icons: the package's own
// "config/icon.png" when it holds a picture that decodes, else the icon
// built into the executable.
std::vector<uint8_t> ChooseAppIcon(const std::optional<std::vector<uint8_t>>& packagedIconPng);

// The built-in icon: a 48 x 48 PNG.
const std::vector<uint8_t>& BuiltInIconPng();
