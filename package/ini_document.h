#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The parsed configuration text: sections of key/value pairs, names compared
// without regard to ASCII letter case, bytes kept as they are (no code-page
// conversion). The text dialect is the one operators' files are written in:
//  - the text ends at its end or at the first zero byte; lines end at CR, LF
//    or CR LF; blank lines and leading blanks are skipped;
//  - ";" or "#" as the first non-blank byte makes a comment line; there are no
//    comments after a value;
//  - "[name]" opens a section (blanks around the name removed, the rest of the
//    line ignored); a "[" line without "]" is no header, and the entries after
//    it are found under no section until the next valid header;
//  - "key = value": the key before the first "=" (trailing blanks removed), the
//    value after it with surrounding blanks removed; lines without "=" or with
//    an empty key are ignored; entries before any header are in section "";
//  - a repeated section continues, a repeated key replaces (the last one wins);
//  - a UTF-8 byte-order mark at the very start is skipped; the text after it
//    is UTF-8, which the bytes-as-they-are reading keeps;
//  - no quoting, no escaping, no multi-line values.
class IniDocument {
 public:
  IniDocument();
  ~IniDocument();
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  // Parses `size` bytes (no terminating zero needed). Answers false only when
  // memory runs out. Loading again replaces what was loaded before.
  bool Load(const uint8_t* bytes, size_t size);
  bool Load(const std::string& text) {
    return Load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  // The stored value, or `fallback` when the section or key does not exist. A
  // key with nothing after "=" gives the empty text.
  std::string GetText(const std::string& section, const std::string& key,
                      const std::string& fallback) const;
  // The value read as a decimal number the way C's atoi reads it (leading
  // blanks, optional sign, digits up to the first other byte; none gives 0),
  // clamped to 32 bits; `fallback` when the section or key does not exist.
  int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;

  bool Has(const std::string& section, const std::string& key) const;

  // Every section a lookup can reach, "" for entries before any header, in
  // the order they first appear, each spelt as it first appeared.
  std::vector<std::string> Sections() const;
  // The keys of `section`, in the order they first appear, spelt likewise.
  std::vector<std::string> Keys(const std::string& section) const;
  // How many entries follow a "[" line without "]" (up to the next valid
  // header): no lookup finds them.
  size_t UnreachableEntries() const;

  // Stores `value` under `key` in `section`, adding either when missing (an
  // existing one keeps its spelling). False, with nothing changed, for what
  // the dialect could not read back as one entry: a line break or zero byte
  // anywhere, a key that is empty, holds "=", starts with ";", "#" or "[" or
  // has blanks at either end, a section name with "]" or blanks at either
  // end; and when memory runs out. Blanks around a value are stored, but a
  // reading removes them, as it does for every value.
  bool SetText(const std::string& section, const std::string& key, const std::string& value);

  // The document as text in the dialect, one "key=value" per line, lines
  // ending in CR LF, sections in the order they were first seen. Loading the
  // text gives the same document.
  bool Save(std::string* text) const;

  // Rewrites the text into lines that the INI parser reads exactly as the
  // dialect above says (exposed for tests).
  static std::string Normalise(const uint8_t* bytes, size_t size);

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

// atoi-style reading of a configured number, clamped to 32 bits.
int32_t ParseConfigInt(const std::string& text);
