#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "write_behind.h"

// Every file the program keeps (state file, desktop entry, cookie store,
// downloads, the deployer tool's output) is read and written here, the one
// way: the folders involved (the executable's, the desktop) may hold files
// that someone else planted there.

// The size bound a reader gives when nothing smaller fits.
inline constexpr size_t kMaxSmallFileBytes = 1 << 20;

// The bound for what the deployer's tool and the build helpers read whole
// (executables, artwork, archives): far beyond any real package, yet
// still a bound, so that a wrong path (a disk image, say) fails at once.
inline constexpr size_t kMaxToolInputBytes = size_t{1} << 30;

// Why a read gave nothing.
enum class ReadProblem {
  kNone,
  kMissing,     // no file of that name
  kNotRegular,  // a folder, a FIFO, a device, a socket
  kLink,        // a link at the file's own name, where links are refused
  kTooLarge,    // more than the caller's bound
  kFailed,      // any other error (permissions, I/O)
};

// Whether a link at the file's own name is followed. A file whose content
// may be written back elsewhere (the state file beside the executable)
// refuses one: a planted link would copy what it names into a file others
// can read.
enum class FinalLink { kFollow, kRefuse };

// Reads `path` whole when it is a regular file of at most `maxBytes` bytes.
// Opening never blocks (a FIFO answers kNotRegular at once), and the bound
// is checked before memory is spent. `problem` (optional) says why a read
// failed; `why` describes it for a person. A link counts as what it names,
// or with FinalLink::kRefuse is refused (kLink). `bytes` is changed only by
// a successful read.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                     std::string* why, ReadProblem* problem = nullptr,
                     FinalLink finalLink = FinalLink::kFollow);

// A new file in a folder, created exclusively under an unpredictable name
// (never a name someone could have planted, never following a link), open
// for writing with the mode it is created with. It is removed when the
// object goes, unless `CommitAs` moved it into place.
class TemporaryFile {
 public:
  // `folder` is where the file goes (the target's own folder, so that the
  // final rename stays within one file system); `prefix` starts its name.
  static std::unique_ptr<TemporaryFile> Create(const std::string& folder,
                                               const std::string& prefix, unsigned mode,
                                               std::string* why);
  // A file in `target`'s own folder, named after it (hidden, with a random
  // ending), for writing what is then committed as `target`.
  static std::unique_ptr<TemporaryFile> CreateBeside(const std::string& target, unsigned mode,
                                                     std::string* why);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Open for reading as well, so that what was written can be checked
  // through the same descriptor before it is committed.
  int Fd() const { return fd_; }
  // Where the file is: its temporary name, or its place after a commit.
  const std::string& Path() const { return path_; }

  // Writes all of `size` bytes (retrying short and interrupted writes). A
  // large file is handed to the disk as it grows (WriteBehind), so that Sync
  // finds little left to write; a disk that refuses part of it fails the
  // write at once.
  bool Write(const void* data, size_t size, std::string* why);
  // Flushes the content to the disk.
  bool Sync(std::string* why);
  // Renames the file to `path`, replacing what is there (a link at `path` is
  // replaced, not followed), and makes the rename durable. The file keeps
  // its descriptor open until the object goes. A failure to flush the
  // folder is reported although the file is in place by then.
  bool CommitAs(const std::string& path, std::string* why);
  // The same, but only when nothing is at `path`, not even a dangling link;
  // otherwise false ("... exists already") and `path` is left alone. For
  // files that must never be overwritten.
  bool CommitAsNew(const std::string& path, std::string* why);

 private:
  TemporaryFile(int fd, std::string path)
      : fd_(fd), path_(std::move(path)), writeBehind_(fd) {}
  int fd_ = -1;
  std::string path_;
  bool committed_ = false;
  WriteBehind writeBehind_;
};

// Replaces `path` with `bytes` in one step: written whole to a temporary
// file of the same folder with `mode`, flushed, then renamed over `path`. An
// interrupted write leaves the old file as it was.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode,
                         std::string* why);
