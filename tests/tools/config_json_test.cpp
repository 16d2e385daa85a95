/*
 * Checks the JSON that the pack tool's config command prints for a package. A test takes the
 * sample package or builds one in a temporary folder, runs the command on it and searches the
 * output for exact fragments, so the spacing and key order inside a fragment count. Readable
 * packages must give exit status 0 and the expected values; broken ones must give 1 and a failure
 * object in place of the model.
 */
#include <gtest/gtest.h>

#include "pack_tool.h"
#include "package/messages.h"
#include "package/text_encoding.h"

namespace {

// A miss prints the whole text and, being an EXPECT, lets the later checks run, so one run shows
// every missing piece.
void ExpectHas(const std::string& text, const std::string& piece) {
  EXPECT_NE(text.find(piece), std::string::npos) << "missing: " << piece << "\nin:\n" << text;
}

TEST(ConfigJson, ShowsTheSamplePackageAsTheLauncherReadsIt) {
#ifndef DEMO_PACKAGE_PATH
  GTEST_SKIP() << "the sample package is built with the desktop build only";
#else
  ProcessResult result = RunPack({"config", DEMO_PACKAGE_PATH});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string& json = result.out;
  // The texts are saved in GBK and come out as UTF-8.
  ExpectHas(json, "\"title\": \"龙域传说\"");
  ExpectHas(json, "\"closeMsg\": \"确定要退出游戏吗?\"");
  ExpectHas(json, "\"gameheader\": \"gameclient=\"");
  ExpectHas(json, "\"version\": \"1.30\"");
  ExpectHas(json, "\"versionUrl\": \"\"");
  ExpectHas(json, "\"pageTimeout\": 15");
  ExpectHas(json, "\"edgeImages\": [2, 1, 3, 4, 5, 6, 7, 8]");
  ExpectHas(json,
            "{\"url\": \"http://127.0.0.1:18080/launcher/news.html\", \"x\": 64, \"y\": 164, "
            "\"width\": 900, \"height\": 560, \"type\": 4}");
  ExpectHas(json, "{\"title\": \"Ve\", \"type\": 4, \"shortCut\": 0}");
  ExpectHas(json, "{\"x\": -28, \"y\": 0, \"type\": 5, \"image\": 9,");
  ExpectHas(json, "\"type\": 8, \"image\": 13, \"color\": 16777215, \"shortCut\": 9,");
  // Links without an address get the default one.
  ExpectHas(json, "{\"url\": \"_blank\", \"x\": 1346, \"y\": 112,");
  // Guards the premise of the title checks above: with a sample saved in UTF-8 they would pass
  // without any conversion taking place.
  EXPECT_FALSE(IsValidUtf8(ReadWholeFile(DEMO_DIR "/config/cg.txt")))
      << "the sample cg.txt is meant to be saved in GBK";
#endif
}

TEST(ConfigJson, AppliesDefaultsAndEscapesTexts) {
  TempDir dir;
  // The title holds quotes, a backslash, a tab and the control byte 1, which JSON must escape.
  // minGameHeight is present but empty and must read as 0, while the absent minGameWidth gets its
  // default of 800. linkCount announces two links but the text has a section for the first alone,
  // so the second shows what a link made purely of defaults looks like.
  const std::string text =
      "[global]\r\nlinkCount=2\r\ntitle=say \"hi\" \\ ok\tnow\x01!\r\nminGameHeight=\r\n"
      "[link1]\r\ntype=4\r\nurl=http://127.0.0.1/news\r\n";
  // The picture is needed even though this test is about texts: the command fails on a package
  // without config/main1.png.
  const std::string package = BuildTestPackage(
      dir, {{"config/cg.txt", text}, {"config/main1.png", MakeTestPng(8, 8, true)}});
  ProcessResult result = RunPack({"config", package});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  ExpectHas(result.out, "\"title\": \"say \\\"hi\\\" \\\\ ok\\tnow\\u0001!\"");
  ExpectHas(result.out, "\"minGameWidth\": 800,");
  ExpectHas(result.out, "\"minGameHeight\": 0,");
  ExpectHas(result.out, "\"port\": 80,");
  ExpectHas(result.out, "\"titleColor\": 16777215,");
  ExpectHas(result.out, "\"edgeImages\": [9, 9, 9, 9, 9, 9, 9, 9]");
  ExpectHas(result.out,
            "{\"url\": \"_blank\", \"x\": 0, \"y\": 0, \"width\": 0, \"height\": 0, \"type\": 0}");
  ExpectHas(result.out, "\"menus\": [],");
}

// The encodings and line ends operators' editors save: the same configuration
// in each reads as the same model.
TEST(ConfigJson, ReadsTheSameModelWhateverTheEncodingAndLineEnds) {
  const std::string utf8 =
      "; 龙域传说\n[global]\ntitle=龙域传说\ncloseMsg=确定要退出游戏吗?\nlinkCount=1\n"
      "gameheader=gameclient=\n[link1]\ntype=4\nurl=http://127.0.0.1/news\nwidth=10\n";
  std::string gbk;
  ASSERT_TRUE(Utf8ToGb18030(utf8, &gbk));
  // Going byte by byte works for the GBK text too, because the LF byte never occurs inside a
  // multi-byte character there.
  auto crlf = [](const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  // The mark lands directly before the ';' of the opening comment line, so a reader has to drop it
  // to see that line as a comment.
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"UTF-8, LF", utf8},
      {"UTF-8 with a byte-order mark, LF", bom + utf8},
      {"UTF-8 with a byte-order mark, CR LF", bom + crlf(utf8)},
      {"UTF-8, CR LF", crlf(utf8)},
      {"GBK, CR LF", crlf(gbk)},
  };
  std::string first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string package = BuildTestPackage(
        dir, {{"config/cg.txt", c.text}, {"config/main1.png", MakeTestPng(8, 8, true)}});
    ProcessResult result = RunPack({"config", package});
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    // The first case is checked for its values and becomes the reference; the later ones must then
    // match it byte for byte, which covers fields not searched for here.
    if (first.empty()) {
      first = result.out;
      ExpectHas(first, "\"title\": \"龙域传说\"");
      ExpectHas(first, "\"linkCount\": 1,");
      ExpectHas(first, "\"width\": 10");
    }
    EXPECT_EQ(result.out, first);
  }
}

TEST(ConfigJson, ReportsTheFailureTheLauncherWouldShow) {
  const std::string config = MinimalConfigText();
  const std::string artwork = MakeTestPng(8, 8, true);
  struct Case {
    const char* name;
    std::string appended;  // raw bytes after the executable, when not empty
    std::vector<ZipItem> items;
    std::string message;
    const char* detail;
  } cases[] = {
      {"nothing appended", "", {}, messages::kNoAppendedPackage, "nothing is appended"},
      {"not an archive", std::string(3000, 'x'), {}, messages::kOpenZipFailed, "not a readable ZIP"},
      {"no configuration text", "", {{"config/main1.png", artwork}}, messages::kReadIniFailed,
       "config/cg.txt"},
      {"no links", "", {{"config/cg.txt", "[global]\nlinkCount=0\n"}, {"config/main1.png", artwork}},
       "", "linkCount"},
      {"no artwork", "", {{"config/cg.txt", config}}, messages::kReadImageFailed,
       "config/main1.png"},
      {"artwork that does not decode", "",
       {{"config/cg.txt", config}, {"config/main1.png", "not a picture"}},
       messages::kReadImageFailed, "config/main1.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Without items the raw bytes in `appended` follow the executable, possibly none at all; with
    // items a real ZIP is built and `appended` plays no part.
    const std::string package =
        c.items.empty() ? BuildRawPackage(dir, c.appended) : BuildTestPackage(dir, c.items);
    ProcessResult result = RunPack({"config", package});
    EXPECT_EQ(result.exitStatus, 1);
    ExpectHas(result.out, "\"failure\": {");
    // The closing quote is part of the search, so the message has to match to its end and not
    // merely begin the same way.
    ExpectHas(result.out, "\"message\": \"" + c.message + "\"");
    ExpectHas(result.out, c.detail);
    // A failure must come without a links array, so no half-read model reaches the output, and the
    // error stream must hold exactly one line.
    EXPECT_EQ(result.out.find("\"links\""), std::string::npos);
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
  }
}

}  // namespace
