#pragma once

#include <string>

// The launcher's entry on the user's desktop: a `.desktop` file whose Exec
// target is this executable. An entry that already points at the executable
// is never touched; otherwise one named after the executable is written.
// Every failure here is silent: no entry simply means none is shown.

// The user's desktop folder: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line
// of user-dirs.dirs ($XDG_CONFIG_HOME or ~/.config), else ~/Desktop. Empty
// when no home folder is known. The folder may not exist.
std::string UserDesktopFolder();

// The start-up step: looks after the entry in the user's desktop folder,
// unless that folder does not exist or is the current directory.
void EnsureDesktopEntry(const std::string& executablePath);

// Finds an entry for `executablePath` (made absolute and normalised) in
// `desktopFolder`, and writes "<base name>.desktop" there when there is none.
void EnsureDesktopShortcut(const std::string& desktopFolder, const std::string& executablePath);

// Whether one of the first 1001 `.desktop` files listed in `folder` has
// `target` as its Exec target, byte for byte.
bool FindShortcutTo(const std::string& target, const std::string& folder);

// Reads the target of the entry at `path`: the first word of the Exec key of
// its [Desktop Entry] group, unquoted. False when the file or key is missing
// or the command line cannot be parsed.
bool GetShortcutTarget(const std::string& path, std::string* target);

// Writes an application entry at `shortcutPath` that runs `target` (quoted so
// that any path survives), named after the target's base name, with
// `iconPath` as its icon when given; the file appears whole and executable.
bool CreateShortcut(const std::string& target, const std::string& shortcutPath,
                    const std::string& iconPath = "");

// The pieces, for the tests.

// `path` made absolute against the current directory, with "." and ".."
// resolved and repeated slashes removed; unchanged when the current directory
// cannot be read.
std::string NormalisedPath(const std::string& path);

// One argument of an Exec line, quoted by the desktop-entry rules and
// escaped as a desktop-entry string value.
std::string QuoteExecArgument(const std::string& argument);

// The first argument of an Exec value as it stands in the file. False for an
// empty line or an unterminated quote.
bool FirstExecArgument(const std::string& execValue, std::string* argument);
