#include <gtest/gtest.h>

#include <algorithm>

#include "pack_tool.h"

namespace {

// A configuration with one of everything the rules look at; clean as it is.
const std::string kCleanText =
    "[global]\r\ngameheader=gameclient=\r\ntitle=Demo\r\nlinkCount=2\r\npicCount=1\r\n"
    "gameButtonCount=1\r\nedgeImage1=1\r\nedgeImage2=1\r\nedgeImage3=1\r\nedgeImage4=1\r\n"
    "edgeImage5=1\r\nedgeImage6=1\r\nedgeImage7=1\r\nedgeImage8=1\r\n"
    "[link1]\r\ntype=1\r\nurl=http://127.0.0.1/\r\n"
    "[link2]\r\ntype=4\r\nurl=http://127.0.0.1/news\r\nwidth=100\r\nheight=100\r\n"
    "[gamePic1]\r\nx=0\r\ny=0\r\nwidth=28\r\nheight=26\r\ninterval=1\r\n"
    "[gamebutton1]\r\ntype=5\r\nimage=1\r\nx=-28\r\n";

// An update channel that is clean as it is: any 32 bytes make a key.
const std::string kUpdateText =
    "[global]\r\nversionUrl=/update/version.txt\r\nexeUrl=/update/launcher\r\n"
    "updateKey=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n"
    "server=https://update.example.com\r\nport=443\r\n";

std::map<std::string, std::string> CleanItems() {
  return {{"config/cg.txt", kCleanText},
          {"config/main1.png", MakeTestPng(40, 30, true)},
          {"config/style.png", MakeTestPng(260, 120, true)},
          {"config/logo.png", MakeTestPng(16, 16, false)},
          {"config/1_n.png", MakeTestPng(20, 10, false)},
          {"config/1_d.png", MakeTestPng(20, 10, false)}};
}

std::string Build(const TempDir& dir, const std::map<std::string, std::string>& items) {
  std::vector<ZipItem> zipItems;
  for (const auto& [name, data] : items) zipItems.push_back({name, data});
  return BuildTestPackage(dir, zipItems);
}

TEST(PackageCheck, ReportsEachProblemWithItsSectionAndKey) {
  struct Case {
    const char* name;
    std::string appendText;            // later values replace earlier ones
    std::vector<std::string> remove;   // items taken out
    std::map<std::string, std::string> replace;
    std::string expected;  // the start of the one problem line; empty for clean
    size_t lines = 1;
  } cases[] = {
      {"clean", "", {}, {}, ""},
      {"no links", "[global]\nlinkCount=0\n", {}, {}, "[global] linkCount: 0 is below 1"},
      {"too many pictures", "[global]\npicCount=5000\n", {}, {},
       "[global] picCount: 5000 is above 4096"},
      {"title too long", "[global]\ntitle=" + std::string(128, 't') + "\n", {}, {},
       "[global] title: 128 bytes; the field holds at most 127"},
      {"longest title", "[global]\ntitle=" + std::string(127, 't') + "\n", {}, {}, ""},
      {"menu title too long",
       "[global]\nmenuCount=1\n[menu1]\ntitle=" + std::string(32, 'm') + "\n", {}, {},
       "[menu1] title: 32 bytes"},
      {"link address too long", "[link2]\nurl=http://" + std::string(250, 'u') + "\n", {}, {},
       "[link2] url: 257 bytes; the field holds at most 255"},
      {"empty marker", "[global]\ngameheader=\n", {}, {}, "[global] gameheader: empty"},
      {"empty marker without launcher", "[global]\ngameheader=\nfirstUrl=http://127.0.0.1/\n",
       {}, {}, ""},
      {"button without pressed face", "", {"config/1_d.png"}, {},
       "[link1] type: button (type 1) needs config/1_d.png"},
      {"close button without faces", "[link2]\ntype=3\n", {}, {},
       "[link2] type: button (type 3) needs config/2_n.png", 2},
      {"edge picture missing", "[global]\nedgeImage3=2\n", {}, {},
       "[global] edgeImage3: picture 2 does not exist"},
      {"button picture 0", "[gamebutton1]\nimage=0\n", {}, {},
       "[gamebutton1] image: picture 0 does not exist"},
      {"button states outside the sheet", "[gamePic1]\ny=50\n", {}, {},
       "[gamePic1] x, y, width, height: the three button states reach outside config/style.png"},
      {"no sprite sheet", "", {"config/style.png"}, {}, "config/style.png: missing"},
      {"no logo", "", {"config/logo.png"}, {}, "config/logo.png: missing"},
      {"no artwork", "", {"config/main1.png"}, {}, "config/main1.png: missing"},
      {"broken face", "", {}, {{"config/1_n.png", "GIF89a"}},
       "config/1_n.png: does not decode as PNG"},
      {"no configuration text", "", {"config/cg.txt"}, {}, "config/cg.txt: missing"},
      {"update channel", kUpdateText, {}, {}, ""},
      {"update without a server", kUpdateText + "server=\n", {}, {},
       "[global] server: empty while versionUrl is set"},
      {"version file path without a slash", kUpdateText + "versionUrl=update/version.txt\n", {},
       {}, "[global] versionUrl: \"update/version.txt\" does not start with \"/\""},
      {"executable path empty", kUpdateText + "exeUrl=\n", {}, {},
       "[global] exeUrl: \"\" does not start with \"/\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto items = CleanItems();
    items["config/cg.txt"] += c.appendText;
    for (const auto& name : c.remove) items.erase(name);
    for (const auto& [name, data] : c.replace) items[name] = data;

    ProcessResult result = RunPack({"check", Build(dir, items)});
    if (c.expected.empty()) {
      EXPECT_EQ(result.exitStatus, 0) << result.out;
      continue;
    }
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<std::string> lines = Lines(result.out);
    EXPECT_EQ(lines.size(), c.lines) << result.out;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(c.expected, 0) == 0; }))
        << result.out;
  }
}

TEST(PackageCheck, NotesAnUpdateChannelOverPlainHttp) {
  const std::string kPlainHttp = "note: [global] server: updates travel over plain http";
  const struct {
    const char* server;
    const char* port;
    std::string note;  // the start of the note line; empty for none
  } cases[] = {
      {"update.example.com", "80", kPlainHttp},
      {"HTTP://update.example.com", "8080", kPlainHttp},
      {"HTTPS://update.example.com", "443", ""},
      {"https://update.example.com", "80", "note: [global] port: 80 with an https server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + c.port);
    TempDir dir;
    auto items = CleanItems();
    items["config/cg.txt"] += kUpdateText + "server=" + c.server + "\nport=" + c.port + "\n";
    ProcessResult result = RunPack({"check", Build(dir, items)});
    // A note is no problem.
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), c.note.empty() ? 1u : 2u) << result.out;
    if (!c.note.empty()) {
      EXPECT_EQ(lines[0].rfind(c.note, 0), 0u) << result.out;
    }
    EXPECT_NE(lines.back().find("no problems found"), std::string::npos) << result.out;
  }
}

TEST(PackageCheck, FindsNoProblemInTheSamplePackage) {
#ifndef DEMO_PACKAGE_PATH
  GTEST_SKIP() << "the sample package is built with the desktop build only";
#else
  ProcessResult result = RunPack({"check", DEMO_PACKAGE_PATH});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
#endif
}

TEST(PackageCheck, ReportsAFileThatIsNoPackage) {
  TempDir dir;
  ProcessResult result = RunPack({"check", BuildRawPackage(dir, "")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out.rfind("package: the launcher shows", 0), 0u) << result.out;
}

}  // namespace
