#pragma once

#include <string>

// "config.ini" beside the executable: what the launcher remembers between
// runs (whether it has run once, the last character that logged in). Read and
// written as a profile file: section [config], keys matched without regard to
// letter case. Every write replaces the file in one step, so an interrupted
// write leaves the old file intact. Only a regular file of at most
// kMaxSmallFileBytes is read (anything else reads as empty and is never
// replaced): the folder may hold what someone else put there.
class LocalStateFile {
 public:
  // The folder part of a path (with its final "/") may have at most this many
  // bytes; beyond it the state file is not used at all.
  static constexpr size_t kMaxFolderBytes = 248;

  explicit LocalStateFile(std::string executablePath);

  // "<folder of the executable>/config.ini", or false when the executable's
  // path has no folder part or the folder part is too long.
  bool GetStateFilePath(std::string* path) const;

  // True (and "0" stored as first_run) unless first_run is exactly "0"
  // already. False, with nothing written, when the path is unavailable.
  bool CheckFirstRun() const;

  // Stores a character name given as UTF-8, in GB18030, as last_login_actor;
  // nothing is stored when it is empty, needs more than 99 bytes, is not
  // valid UTF-8, holds a line break, or the path is unavailable. Answers whether it was stored.
  bool WriteLastLoginActor(const std::string& utf8Name) const;

  // Reading and writing single values, as the profile functions do.
  std::string ReadValue(const std::string& key, const std::string& fallback) const;
  bool WriteValue(const std::string& key, const std::string& value) const;

 private:
  std::string executablePath_;
};
