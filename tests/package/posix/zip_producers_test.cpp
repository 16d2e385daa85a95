// Packages whose archive was made by the ZIP tools operators have at hand
// open, and every item reads back whole. The archives are made here, by the
// tools themselves; a case whose tool is not installed is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "package/package_reader.h"
#include "support/run_process.h"
#include "support/test_package.h"

namespace {

struct Producer {
  const char* name;     // the test's name
  const char* tool;     // the program that must be installed
  std::string command;  // run in the folder that holds config/; OUT is the archive
  const char* marker;   // bytes the archive must hold to be the kind meant, or null
};

// Deflated and stored items, a compressible one, an empty one and a subfolder.
const std::map<std::string, std::string>& Items() {
  static const std::map<std::string, std::string> items = {
      {"config/cg.txt", MinimalConfigText()},
      {"config/empty.bin", ""},
      {"config/main1.png", MakeTestPng(64, 48, true)},
      {"config/sub/notes.txt", std::string(20000, 'a') + "end"},
  };
  return items;
}

const std::string kList = "config/cg.txt config/empty.bin config/main1.png config/sub/notes.txt";

const std::string kPythonZip =
    "python3 -c \"import sys, zipfile; "
    "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
    "[z.write(f) for f in sys.argv[2:]]; z.close()\" OUT " + kList;

// zipfile writes zip64 extra fields into the local headers of entries opened
// with force_zip64, as it does for entries whose size it cannot know ahead.
const std::string kPythonZip64 =
    "python3 -c \"import sys, zipfile; "
    "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
    "[(lambda o: (o.write(open(f, 'rb').read()), o.close()))"
    "(z.open(f, 'w', force_zip64=True)) for f in sys.argv[2:]]; z.close()\" OUT " + kList;

const Producer kProducers[] = {
    {"InfoZip", "zip", "zip -q -X OUT " + kList, nullptr},
    {"InfoZipStored", "zip", "zip -q -X -0 OUT " + kList, nullptr},
    // Sizes only in the zip64 extra field, 0xFFFFFFFF in the entry itself.
    {"InfoZipZip64", "zip", "zip -q -X -fz OUT " + kList, "PK\x06\x06"},
    // Written to a pipe, zip cannot seek back: sizes follow the data.
    {"InfoZipStreamed", "zip", "zip -q -X -fd - " + kList + " | cat > OUT", "PK\x07\x08"},
    {"SevenZip", "7z", "7z a -tzip -bso0 -bsp0 OUT " + kList, nullptr},
    {"Bsdtar", "bsdtar", "bsdtar --format zip -cf OUT " + kList, nullptr},
    {"BsdtarStreamed", "bsdtar", "bsdtar --format zip -cf - " + kList + " | cat > OUT", nullptr},
    {"PythonZipfile", "python3", kPythonZip, nullptr},
    {"PythonZipfileZip64", "python3", kPythonZip64, nullptr},
};

// Names the case in failure messages rather than dumping its bytes.
void PrintTo(const Producer& producer, std::ostream* out) { *out << producer.name; }

class PackageArchiveProducers : public testing::TestWithParam<Producer> {};

bool Installed(const std::string& tool) {
  return RunProcess({"/bin/sh", "-c", "command -v " + tool}).exitStatus == 0;
}

TEST_P(PackageArchiveProducers, OpensAndReadsEveryItemBack) {
  const Producer& producer = GetParam();
  if (!Installed(producer.tool)) GTEST_SKIP() << producer.tool << " is not installed";

  TempDir dir;
  for (const auto& [name, bytes] : Items()) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
    WriteText(dir.File(name), bytes);
  }
  std::string command = producer.command;
  command.replace(command.find("OUT"), 3, dir.File("archive.zip"));
  ProcessResult made = RunProcess({"/bin/sh", "-c", "cd " + dir.Path() + " && " + command});
  ASSERT_EQ(made.exitStatus, 0) << command << "\n" << made.err;
  const std::string archive = ReadText(dir.File("archive.zip"));
  if (producer.marker) {
    ASSERT_NE(archive.find(producer.marker), std::string::npos) << "not the kind of archive meant";
  }

  PackageReader reader;
  Failure why;
  ASSERT_TRUE(reader.Open(BuildRawPackage(dir, archive), &why)) << why.detail;
  for (const auto& [name, bytes] : Items()) {
    SCOPED_TRACE(name);
    PackageItem item;
    ASSERT_TRUE(reader.FindItem(name, &item));
    EXPECT_EQ(item.size, bytes.size());
    std::string read(item.size, '\0');
    EXPECT_TRUE(reader.ExtractItem(item, reinterpret_cast<uint8_t*>(read.data()), read.size()));
    EXPECT_EQ(read, bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(ZipTools, PackageArchiveProducers, testing::ValuesIn(kProducers),
                         [](const testing::TestParamInfo<Producer>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
