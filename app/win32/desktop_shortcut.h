#pragma once

#include <string>

// The launcher's shortcut on the Windows desktop: a shell link file
// ("*.lnk") whose target is this executable. A shortcut that already points
// at the executable is never touched; otherwise one named after the
// executable is written. Every failure here is silent: no shortcut simply
// means none is shown, and the next start tries again. Paths are UTF-8 and
// reach the shell as UTF-16, so that any file name survives whatever the
// system's code page.

// The start-up step: looks for a shortcut to the executable on the
// all-users desktop and on the player's own; when there is none, writes one
// on the all-users desktop, or on the player's own where the player may not
// write the all-users one (a standard account cannot). Nothing is done when
// the program runs with the all-users desktop as its current folder. COM
// must be initialised on the calling thread.
void EnsureDesktopShortcuts(const std::string& executablePath);

// Finds a shortcut to `executablePath` (made absolute and normalised) in
// `desktopFolder`, and writes "<base name>.lnk" there when there is none.
// False only when one was needed and could not be written.
bool EnsureDesktopShortcut(const std::string& desktopFolder, const std::string& executablePath);

// Whether one of the first 1001 "*.lnk" files listed in `folder` has
// `target` as its target path, byte for byte (letter case counts).
bool FindShortcutTo(const std::string& target, const std::string& folder);

// Reads the target path of the shortcut at `path`. False when the file
// cannot be loaded as a shortcut; a shortcut without a target gives "".
bool GetShortcutTarget(const std::string& path, std::string* target);

// Writes a shortcut at `shortcutPath` with `target` as its target path and
// nothing else but, when given, `iconPath` as its icon; an existing file of
// that name is replaced. False when it could not be written.
bool CreateShortcut(const std::string& target, const std::string& shortcutPath,
                    const std::string& iconPath = "");

// `path` made absolute against the current folder with "." and ".."
// resolved; unchanged when that fails.
std::string NormalisedPath(const std::string& path);
