#pragma once

#include <string>

// The document mode the browser control renders in for this executable:
// its newest (the IE 11 engine's own mode). Without it the control renders
// as IE 7 did, which breaks current pages. The setting is the player's own
// (HKEY_CURRENT_USER) and keyed by the executable's file name, so it needs
// no rights and touches no other program. False when it cannot be written.
inline constexpr unsigned long kNewestDocumentMode = 11001;
bool UseNewestDocumentMode(const std::wstring& executableName);
// The mode set for `executableName`; 0 when none is.
unsigned long DocumentModeFor(const std::wstring& executableName);
// The running executable's file name ("launcher.exe").
std::wstring OwnExecutableName();
