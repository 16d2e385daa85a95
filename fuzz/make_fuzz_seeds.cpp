// Writes the starting corpus of the fuzz targets into a folder:
//   OUT/package_reader_fuzz/  whole package files: a small ELF or Windows image
//                             followed by a ZIP of a configuration text and
//                             PNGs, plus truncated and damaged variants;
//   OUT/config_text_fuzz/     configuration texts in the dialect operators use;
//   OUT/script_call_fuzz/     game page calls in the target's argument coding;
//   OUT/update_rules_fuzz/    versions, addresses, keys and an executable head
//                             as FuzzedDataProvider hands them out.
// The inputs are built here rather than committed so that they stay small and
// always match the current package format.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/package_writer.h"

namespace {

void Put(std::string* bytes, size_t offset, uint64_t value, unsigned size) {
  if (bytes->size() < offset + size) bytes->resize(offset + size, '\0');
  for (unsigned i = 0; i < size; ++i) (*bytes)[offset + i] = static_cast<char>(value >> (8 * i));
}

// A complete 64-bit x86 executable of 132 bytes: one loadable segment holding
// the headers and an exit(0) system call.
std::string TinyElf64() {
  std::string elf;
  Put(&elf, 0, 0x464c457f, 4);  // "\x7f" "ELF"
  Put(&elf, 4, 2, 1);           // 64-bit
  Put(&elf, 5, 1, 1);           // little-endian
  Put(&elf, 6, 1, 1);           // version
  Put(&elf, 16, 2, 2);          // executable
  Put(&elf, 18, 0x3e, 2);       // x86-64
  Put(&elf, 20, 1, 4);
  Put(&elf, 24, 0x400000 + 120, 8);  // entry
  Put(&elf, 32, 64, 8);              // program headers
  Put(&elf, 52, 64, 2);              // header size
  Put(&elf, 54, 56, 2);              // program header size
  Put(&elf, 56, 1, 2);               // one program header
  Put(&elf, 58, 64, 2);              // section header size (no sections)
  Put(&elf, 64, 1, 4);               // PT_LOAD
  Put(&elf, 68, 5, 4);               // read, execute
  Put(&elf, 72, 0, 8);               // from the start of the file
  Put(&elf, 80, 0x400000, 8);
  Put(&elf, 88, 0x400000, 8);
  Put(&elf, 96, 132, 8);   // file size
  Put(&elf, 104, 132, 8);  // memory size
  Put(&elf, 112, 0x1000, 8);
  // mov eax, 60; xor edi, edi; syscall; padding
  const char code[] = "\xb8\x3c\x00\x00\x00\x31\xff\x0f\x05\xcc\xcc\xcc";
  elf.replace(120, std::string::npos, code, 12);
  return elf;
}

// A 32-bit ELF with a section table of three entries (empty, code, and a
// NOBITS section whose size lies beyond the file and must not count).
std::string TinyElf32WithSections() {
  std::string elf;
  Put(&elf, 0, 0x464c457f, 4);
  Put(&elf, 4, 1, 1);  // 32-bit
  Put(&elf, 5, 1, 1);
  Put(&elf, 6, 1, 1);
  Put(&elf, 16, 2, 2);
  Put(&elf, 18, 3, 2);  // i386
  Put(&elf, 20, 1, 4);
  Put(&elf, 24, 0x8048000 + 84, 4);
  Put(&elf, 28, 52, 4);  // program headers
  Put(&elf, 32, 96, 4);  // section headers
  Put(&elf, 40, 52, 2);
  Put(&elf, 42, 32, 2);
  Put(&elf, 44, 1, 2);
  Put(&elf, 46, 40, 2);
  Put(&elf, 48, 3, 2);
  Put(&elf, 52, 1, 4);  // PT_LOAD
  Put(&elf, 56, 0, 4);
  Put(&elf, 60, 0x8048000, 4);
  Put(&elf, 64, 0x8048000, 4);
  Put(&elf, 68, 96, 4);
  Put(&elf, 72, 96, 4);
  Put(&elf, 76, 5, 4);
  Put(&elf, 80, 0x1000, 4);
  // xor ebx, ebx; mov eax, 1; int 0x80; padding
  const char code[] = "\x31\xdb\xb8\x01\x00\x00\x00\xcd\x80\xcc\xcc\xcc";
  elf.replace(84, std::string::npos, code, 12);
  elf.resize(96 + 3 * 40, '\0');
  Put(&elf, 136 + 4, 1, 4);    // PROGBITS
  Put(&elf, 136 + 16, 84, 4);  // offset
  Put(&elf, 136 + 20, 12, 4);  // size
  Put(&elf, 176 + 4, 8, 4);    // NOBITS
  Put(&elf, 176 + 16, 96, 4);
  Put(&elf, 176 + 20, 0x100000, 4);
  return elf;
}

// The same with extended section numbering over entries of size 0: the count
// comes from the first entry, a NOBITS section claiming 2^31 entries.
std::string ZeroSectionEntrySize(std::string elf) {
  Put(&elf, 46, 0, 2);
  Put(&elf, 48, 0, 2);
  Put(&elf, 96 + 4, 8, 4);
  Put(&elf, 96 + 20, 0x80000000u, 4);
  return elf;
}

// The head of a 32-bit Windows image whose last section ends at 0x240.
std::string TinyPeImage() {
  std::string pe(0x240, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  Put(&pe, 60, 0x80, 4);
  pe.replace(0x80, 4, "PE\0\0", 4);
  Put(&pe, 0x84, 0x14c, 2);  // i386
  Put(&pe, 0x86, 2, 2);      // two sections
  Put(&pe, 0x94, 224, 2);    // optional header size
  const size_t table = 0x80 + 248;
  pe.replace(table, 5, ".text");
  Put(&pe, table + 16, 0x20, 4);
  Put(&pe, table + 20, 0x200, 4);
  pe.replace(table + 40, 5, ".rsrc");
  Put(&pe, table + 40 + 16, 0x20, 4);
  Put(&pe, table + 40 + 20, 0x220, 4);
  return pe;
}

std::string Png(int width, int height, bool alpha) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
      p[0] = static_cast<uint8_t>(40 * x);
      p[1] = static_cast<uint8_t>(60 * y);
      p[2] = static_cast<uint8_t>(90 + x * y);
      if (alpha) p[3] = static_cast<uint8_t>(x == 0 || y == 0 ? 0 : 255 - 30 * x);
    }
  }
  std::string png;
  return EncodePng(width, height, alpha, pixels, &png) ? png : std::string();
}

const char kConfig[] =
    "[global]\r\n"
    "gameheader=client=1\r\n"
    "linkCount=2\r\n"
    "menuCount=1\r\n"
    "picCount=2\r\n"
    "gameButtonCount=1\r\n"
    "edgeImage1=1\r\n"
    "edgeImage8=2\r\n"
    "title=\xd3\xce\xcf\xb7\r\n"  // GBK
    "version=1.30\r\n"
    "[link1]\r\nurl=http://127.0.0.1/\r\nx=10\r\ny=20\r\nwidth=30\r\nheight=40\r\ntype=7\r\n"
    "[link2]\r\nurl=_blank\r\ntype=1\r\n"
    "[menu1]\r\ntitle=Ve\r\ntype=4\r\nshortCut=9\r\n"
    "[gamePic1]\r\nx=0\r\ny=0\r\nwidth=6\r\nheight=4\r\ninterval=1\r\n"
    "[gamePic2]\r\nx=-3\r\ny=2\r\nwidth=9\r\nheight=9\r\n"
    "[gamebutton1]\r\nx=-28\r\ny=0\r\ntype=8\r\nimage=2\r\ncolor=255\r\n";

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

bool Zip(const std::vector<ZipItem>& items, std::string* zip) {
  std::string why;
  if (MakeZip(items, zip, &why)) return true;
  std::fprintf(stderr, "make_fuzz_seeds: %s\n", why.c_str());
  return false;
}

// The argument coding of script_call_fuzz: a title, then kind byte and
// payload per argument.
struct ScriptCall {
  std::string bytes;

  explicit ScriptCall(const std::string& title = "") {
    bytes += static_cast<char>(title.size());
    bytes += title;
  }
  ScriptCall& Int(int32_t value) {
    bytes += '\x04';
    Put(&bytes, bytes.size(), static_cast<uint32_t>(value), 4);
    return *this;
  }
  ScriptCall& Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bytes += '\x03';
    Put(&bytes, bytes.size(), bits, 8);
    return *this;
  }
  ScriptCall& Str(const std::string& text) {
    bytes += '\x05';
    if (text.size() < 255) {
      bytes += static_cast<char>(text.size());
    } else {
      bytes += '\xff';
      Put(&bytes, bytes.size(), text.size(), 2);
    }
    bytes += text;
    return *this;
  }
  ScriptCall& Repeat(const std::string& piece, uint16_t count) {
    bytes += '\x06';
    Put(&bytes, bytes.size(), count, 2);
    bytes += static_cast<char>(piece.size());
    bytes += piece;
    return *this;
  }
  // 0 undefined, 1 null, 2 boolean, 7 object, 15 array.
  ScriptCall& Kind(uint8_t kind) {
    bytes += static_cast<char>(kind);
    if (kind == 2) bytes += '\x01';
    return *this;
  }
};

// A string as FuzzedDataProvider::ConsumeRandomLengthString reads it: a
// backslash doubled, a backslash and another byte end it.
std::string ProviderText(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') out += c;
  }
  return out + "\\;";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string packages = out + "/package_reader_fuzz/";
  const std::string texts = out + "/config_text_fuzz/";
  const std::string calls = out + "/script_call_fuzz/";
  const std::string rules = out + "/update_rules_fuzz/";
  mkdir(out.c_str(), 0755);
  for (const std::string& folder : {packages, texts, calls, rules}) mkdir(folder.c_str(), 0755);

  const std::string main1 = Png(8, 5, true), style = Png(6, 4, true), logo = Png(2, 2, false);
  if (main1.empty() || style.empty() || logo.empty()) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot encode the pictures\n");
    return 1;
  }
  auto items = [&](bool deflate) {
    return std::vector<ZipItem>{{"config/cg.txt", kConfig, deflate},
                                {"config/main1.png", main1, deflate},
                                {"config/style.png", style, deflate},
                                {"config/1_n.png", logo, deflate}};
  };
  std::string deflated, stored, configOnly;
  if (!Zip(items(true), &deflated) || !Zip(items(false), &stored) ||
      !Zip({{"config/cg.txt", "[global]\nlinkCount=1\n", false}, {"config/empty.png", "", false}},
           &configOnly)) {
    return 1;
  }

  // Items whose data was overwritten: the directory still reads, the
  // extraction and the pictures do not.
  std::string damaged = stored;
  damaged.replace(damaged.size() / 3, damaged.size() / 4, damaged.size() / 4, '\x5a');
  const std::string elf64 = TinyElf64(), elf32 = TinyElf32WithSections(), pe = TinyPeImage();
  struct Seed {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"elf64-deflated", elf64 + deflated},
      {"elf64-stored", elf64 + stored},
      {"elf32-sections-stored", elf32 + stored},
      {"elf32-zero-section-entry-size", ZeroSectionEntrySize(elf32) + stored},
      {"pe-deflated", pe + deflated},
      {"pe-config-only", pe + configOnly},
      {"elf64-signature-block", elf64 + stored + std::string(96, '\x5a')},
      {"elf64-truncated-directory", elf64 + stored.substr(0, stored.size() - 40)},
      {"elf64-damaged-items", elf64 + damaged},
      {"elf64-nothing-appended", elf64},
      {"elf64-garbage-appended", elf64 + std::string(64, '\x01')},
  };
  bool ok = true;
  for (const Seed& seed : seeds) ok = WriteFile(packages + seed.name, seed.bytes) && ok;

  const struct {
    const char* name;
    const char* text;
  } configs[] = {
      {"packaged", kConfig},
      {"dialect",
       "; comment\n# comment\n  top=1\n[ global ] trailing\nlinkCount = 3  \n"
       "gameheader=client=1\nLINKCOUNT=2\nempty=\n=novalue\nnoequals\n"
       "[link1\nurl=lost\n[link1]\nurl = \t\"quoted\" ; not a comment\n[LINK1]\nx=-28\n"},
      {"bom", "\xef\xbb\xbf[global]\r\nlinkCount=1\r\n[link1]\r\nurl=<<<END\r\nEND\r\n"},
      {"numbers",
       "[global]\nlinkCount=+2x\nminGameWidth=99999999999\nminGameHeight=-2147483649\n"
       "picCount=4097\nmenuCount=-1\ngameButtonCount=  7\n"},
      {"zero-byte", "[global]\nlinkCount=1\n\0[global]\nlinkCount=0\n"},
  };
  for (const auto& config : configs) {
    size_t length = std::strlen(config.text);
    if (std::strcmp(config.name, "zero-byte") == 0) length += 1 + std::strlen(config.text + length + 1);
    ok = WriteFile(texts + config.name, std::string(config.text, length)) && ok;
  }

  const std::string hanzi = "\xE5\x90\xAF";  // three bytes in UTF-8, two in GB18030
  std::string fortyNine;
  for (int i = 0; i < 49; ++i) fortyNine += hanzi;
  const struct {
    const char* name;
    ScriptCall call;
  } scriptCalls[] = {
      {"title-suffix", ScriptCall("T").Int(6).Str("S1")},
      {"gbk-title", ScriptCall("\xC6\xF4\xB6\xAF").Str(" +6abc").Str(hanzi)},
      {"title-cut", ScriptCall(std::string(251, 'a')).Int(6).Str(hanzi + hanzi)},
      {"recharge", ScriptCall().Int(4).Str("HTTPS://pay.example/?a=1;b=2")},
      {"recharge-local-path", ScriptCall().Double(4).Str("/usr/bin/xterm")},
      {"recharge-at-limit", ScriptCall().Int(4).Str("http://" + std::string(248, 'a'))},
      {"last-login", ScriptCall().Str("10").Str(fortyNine)},
      {"last-login-empty", ScriptCall().Int(10).Str("")},
      {"payload-nul", ScriptCall().Int(6).Str(std::string("S1\0S2", 5))},
      {"payload-gbk", ScriptCall().Int(6).Str("\xC6\xF4")},
      {"payload-repeated", ScriptCall().Int(6).Repeat(hanzi, 200)},
      {"close-restart", ScriptCall().Int(1).Int(2)},
      {"unsigned-wraps", ScriptCall().Double(4294967295.0).Double(6.5).Double(-0.0)},
      {"digits-saturate", ScriptCall().Repeat("9", 5000).Str("-99999999999")},
      {"kinds", ScriptCall().Kind(0).Kind(1).Kind(2).Kind(7).Kind(15).Str("x")},
      {"many-arguments",
       ScriptCall().Int(6).Str("a").Str("b").Str("c").Str("d").Str("e").Str("f").Str("g").Str("h")
           .Str("i").Str("j")},
  };
  for (const auto& call : scriptCalls) ok = WriteFile(calls + call.name, call.call.bytes) && ok;

  const std::string key = std::string(43, 'A') + "=";
  const struct {
    const char* name;
    std::vector<std::string> texts;  // installed, served, third, server, path, keys
    std::string tail;  // an executable's head; numbers are read from the input's end
  } ruleInputs[] = {
      {"release", {"1.30", "1.31\r\nnotes", "2.0", "update.example.com", "/ver.txt", key},
       elf64.substr(0, 64)},
      {"https-keys",
       {"1.30", "1.4", "1.30.9", "HTTPS://Update.example.com", "/a\\b/launcher",
        " " + key + " ,," + key},
       elf32.substr(0, 64)},
      {"odd-numbers",
       {" 3. +7", "99999999999.1", "-1.-2", "hTtP://x", "", "\xEF\xBB\xBF" "1.31"},
       pe.substr(0, 64)},
      {"nothing", {"", "..1...2..", "v2.1", "", "/", ","}, ""},
  };
  for (const auto& input : ruleInputs) {
    std::string bytes;
    for (const std::string& text : input.texts) bytes += ProviderText(text);
    ok = WriteFile(rules + input.name, bytes + input.tail) && ok;
  }
  if (!ok) std::fprintf(stderr, "make_fuzz_seeds: cannot write into %s\n", out.c_str());
  return ok ? 0 : 1;
}
