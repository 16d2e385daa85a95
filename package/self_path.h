#pragma once

#include <string>

// The characters that end a folder in a path: Windows takes "\\" as well
// as "/".
#ifdef _WIN32
inline constexpr char kPathSeparators[] = "/\\";
#else
inline constexpr char kPathSeparators[] = "/";
#endif

// The absolute path of the running executable, or empty when the system
// cannot tell.
std::string SelfExecutablePath();

// The folder part of `path` (without the final "/"), "." when it has none.
std::string FolderOf(const std::string& path);

// The file name of `path` without its folder and without the part from its
// last "." on ("/opt/game/Launcher.bin" gives "Launcher").
std::string BaseNameOf(const std::string& path);
