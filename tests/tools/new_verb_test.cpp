// `launcher-pack new`: a configuration folder to start from, clean as it
// stands. (That the launcher built from it shows its artwork and pages is
// tested end to end, under Xvfb.)
#include <gtest/gtest.h>

#include <filesystem>

#include "package/images.h"
#include "package/package_reader.h"
#include "package/text_encoding.h"
#include "support/run_process.h"
#include "support/test_package.h"

namespace fs = std::filesystem;

namespace {

ProcessResult Pack(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {LAUNCHER_PACK_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv);
}

uint8_t AlphaAt(const Image& image, int x, int y) {
  return static_cast<uint8_t>(image.pixels[static_cast<size_t>(y) * image.width + x] >> 24);
}

TEST(NewVerb, WritesAFolderThatBuildsIntoACleanPackage) {
  TempDir dir;
  const std::string folder = dir.File("mygame");
  ProcessResult made = Pack({"new", folder, "--title", "星港 Harbour"});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  for (const char* name : {"cg.txt", "main1.png", "3_n.png", "3_d.png", "4_n.png", "4_d.png",
                           "style.png", "logo.png"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / name)) << name;
  }

  // UTF-8 with CR LF line ends, commented, with the address to replace.
  const std::string text = ReadText(folder + "/cg.txt");
  EXPECT_TRUE(IsValidUtf8(text));
  size_t lines = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    ++lines;
    EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a line ends in a bare LF at byte " << at;
  }
  EXPECT_GT(lines, 100u);
  EXPECT_NE(text.find("\r\n; "), std::string::npos);
  EXPECT_NE(text.find("url=http://example.invalid/"), std::string::npos);

  // Built onto a launcher without --force: `build` and `check` find nothing
  // to complain about.
  const std::string package = dir.File("mygame.bin");
  ProcessResult built = Pack({"build", TinyExecutablePath(), folder, "-o", package});
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
  ProcessResult checked = Pack({"check", package});
  EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;

  // As the launcher reads it: the title, two page areas, a minimise and a
  // close button, and an outline with transparent corners.
  PackageReader reader;
  Failure failure;
  ASSERT_TRUE(reader.Open(package, &failure) && reader.LoadConfigText("config/cg.txt", &failure) &&
              reader.BuildConfig(&failure))
      << failure.detail;
  const LauncherConfig& config = reader.GetConfig();
  EXPECT_EQ(config.title, "星港 Harbour");
  std::vector<int32_t> types;
  for (const LinkItem& link : config.links) types.push_back(link.type);
  EXPECT_EQ(types, (std::vector<int32_t>{4, 4, 2, 3}));
  Image artwork;
  ASSERT_TRUE(reader.LoadImageItem("config/main1.png", &artwork, &failure));
  ASSERT_FALSE(artwork.IsEmpty());
  const int w = artwork.width, h = artwork.height;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1},
                             std::pair{w - 1, h - 1}}) {
    EXPECT_EQ(AlphaAt(artwork, x, y), 0) << "corner " << x << "," << y;
  }
  EXPECT_EQ(AlphaAt(artwork, w / 2, h / 2), 0xFF);
}

TEST(NewVerb, RefusesWhatWouldNotMakeAWorkingFolder) {
  TempDir dir;
  const std::string used = dir.File("used");
  fs::create_directories(used);
  WriteText(used + "/cg.txt", "mine");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"a folder with files in it", {"new", used}, 1},
      {"a title that no field holds", {"new", dir.File("a"), "--title", std::string(64, 'x')}, 2},
      {"a title of two lines", {"new", dir.File("b"), "--title", "one\r\ntwo"}, 2},
      {"a page without http", {"new", dir.File("c"), "--page", "www.example.com/news"}, 2},
      {"no folder", {"new"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult result = Pack(c.arguments);
    EXPECT_EQ(result.exitStatus, c.status) << result.out << result.err;
    EXPECT_NE(result.err, "");
  }
  EXPECT_EQ(ReadText(used + "/cg.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.File("a")));
}

}  // namespace
