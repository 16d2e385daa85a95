#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TemporaryFile;

// What the update asks of the system, one implementation per system
// (posix/, win32/). The rules that use these (which file goes where, in
// which order, what is undone) are shared. Paths are UTF-8; a failure puts
// only the system's own words for it into `why`, the caller says what
// failed.

// The first bytes of the running executable's own file, enough for its
// headers.
bool ReadOwnExecutableHeader(std::string* bytes, std::string* why);

// The names in `folder`, "." and ".." left out; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// Removes the name `path` (a link itself, never what it leads to). A name
// that was not there answers false with `missing` set.
bool RemoveName(const std::string& path, bool* missing, std::string* why);

// Renames `from` to `to`, replacing what `to` names, and makes the rename
// durable.
bool RenameReplacing(const std::string& from, const std::string& to, std::string* why);

// Gives the file at `from` the second name `to`. Where the system cannot
// (no hard links on its file system, or names of a running program that
// cannot be taken away), `unsupported` is set and the caller renames
// instead.
bool AddName(const std::string& from, const std::string& to, bool* unsupported,
             std::string* why);

// Whether `path` (a link at it not followed) names the very file open at
// `fd`.
bool NamesOpenFile(int fd, const std::string& path);

// Gives the download the run permission and the permissions of the
// installed executable at `executablePath`, through its open descriptor.
bool MakeRunnableLike(TemporaryFile* download, const std::string& executablePath,
                      std::string* why);

// Hands the bytes of the file open at `fd` to `take` in order, from its
// start, through a small buffer, however large the file; the descriptor's
// own offset is as it was afterwards.
using TakeBytes = std::function<void(const uint8_t* bytes, size_t size)>;
bool ReadInPieces(int fd, const TakeBytes& take, std::string* why);
// The same for the file at `path`.
bool ReadFileInPieces(const std::string& path, const TakeBytes& take, std::string* why);
