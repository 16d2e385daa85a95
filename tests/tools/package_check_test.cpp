/*
 * Tests the check verb by making one small change at a time to a package that is clean, then
 * comparing the printed findings with the expected ones. CleanItems supplies the clean package
 * contents, a table entry edits them, Build packs them and Parse turns the output of launcher-pack
 * into Finding values. Expected and printed findings must match one to one, so a finding too many
 * fails a case just as a missing one does. Two shorter tests cover the sample package and a file
 * without a package.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "pack_tool.h"

namespace {

// An update channel that is clean as it is: any 32 bytes make a key.
const std::string kUpdateText =
    "[global]\r\nversionUrl=/update/version.txt\r\nexeUrl=/update/launcher\r\n"
    "updateKey=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n"
    "server=https://update.example.com\r\nport=443\r\n";

// Puts the files of the clean folder where a package holds them, under config/. The loop keeps the
// temporary map alive until it ends, so its bytes can be moved out instead of copied.
std::map<std::string, std::string> CleanItems() {
  std::map<std::string, std::string> items;
  for (auto& [name, bytes] : CleanConfigFolder()) items["config/" + name] = std::move(bytes);
  return items;
}

// Packs the items with the test helper and not with the build verb, which would refuse the very
// mistakes these tests need. The map hands the items over in name order.
std::string Build(const TempDir& dir, const std::map<std::string, std::string>& items) {
  std::vector<ZipItem> zipItems;
  for (const auto& [name, data] : items) zipItems.push_back({name, data});
  return BuildTestPackage(dir, zipItems);
}

// A problem makes check exit with 1. A note is printed too but leaves the status at 0.
enum class Kind { kProblem, kNote };

// Serves both sides of the comparison. In a parsed finding, says holds the whole text after the
// place; in an expected one it is a fragment to look for, so the rest of the wording may change.
struct Finding {
  Kind kind;
  std::string where;  // "[section] key", "[section]" or an item name
  std::string says;   // a piece of what the line says
};

// The findings `check` printed: one line each, "WHERE: TEXT", notes
// starting with "note: ", and a closing line when there are no problems.
std::vector<Finding> Parse(const std::string& out) {
  std::vector<Finding> findings;
  for (std::string line : Lines(out)) {
    // The closing line is no finding. Counted as one, it would make every clean case fail.
    if (line.find(": no problems found") != std::string::npos) continue;
    Kind kind = Kind::kProblem;
    // The prefix has to go before the line is split, because it contains the separator itself.
    // "note: [global] port: 80 with an https server" becomes a note at "[global] port" whose text
    // starts with 80.
    if (line.rfind("note: ", 0) == 0) {
      kind = Kind::kNote;
      line = line.substr(6);
    }
    // Only the first separator counts, so the text may contain more of them. A line without any
    // becomes a finding with the whole line as its place and no text, which then upsets the count
    // instead of being dropped.
    const size_t colon = line.find(": ");
    findings.push_back({kind, line.substr(0, colon),
                        colon == std::string::npos ? "" : line.substr(colon + 2)});
  }
  return findings;
}

TEST(PackageCheck, FindsEachMistakeWithItsSectionAndKey) {
  const Kind P = Kind::kProblem, N = Kind::kNote;
  // Several expected texts carry numbers worked out from CleanConfigFolder. The button sheet is
  // 120 high and a state is 26 high with a gap of 1, so y=50 with three states ends at 50 + 3 x 26
  // + 2 x 1 = 130, past the sheet, while y=0 ends at 80. For colours, red is the lowest byte:
  // #FFD36B is 255 + 211 x 256 + 107 x 65536 = 7066623.
  struct Case {
    const char* name;
    // This may open a section that the clean text already has, such as [link2], to change a single
    // key. Text added after kUpdateText needs no header, as that ends inside [global].
    std::string appendText;            // later values replace earlier ones
    std::vector<std::string> remove;   // items taken out
    std::map<std::string, std::string> replace;
    // One mistake can cause several findings. A height of 99999999999 is read as 2147483647, which
    // is reported for the number and again because the page area then leaves the artwork. With
    // linkCount=0 the count and both link sections are reported.
    std::vector<Finding> expected;     // in any order; nothing else is found
    // Goes in front of the first header, where entries belong to no section, so their place is
    // printed as "[]". The default lets the other cases leave it out.
    std::string prependText = "";
  } cases[] = {
      {"clean", "", {}, {}, {}},
      {"letter case alone", "[LINK2]\nWIDTH=100\n[Global]\nLINKCOUNT=2\n", {}, {}, {}},
      {"recognised keys without effect", "[global]\ntop=1\ndelay=3\n[iconTip]\nclose_x=4\n", {},
       {}, {}},
      // Sections and keys.
      {"misspelt key", "[link2]\nwidht=541\n", {}, {},
       {{P, "[link2] widht", "did you mean width?"}}},
      {"misspelt key of an absent one", "[global]\nminGameWidht=1000\n", {}, {},
       {{P, "[global] minGameWidht", "As written, minGameWidth is 800"}}},
      {"the other spelling of notityTitle", "[global]\nnotifyTitle=Demo\n", {}, {},
       {{P, "[global] notifyTitle", "did you mean notityTitle?"}}},
      {"unknown key", "[link1]\ncolour=5\n", {}, {}, {{P, "[link1] colour", "ignores it"}}},
      {"misspelt section", "[golbal]\ntitle=x\n", {}, {},
       {{P, "[golbal]", "did you mean [global]?"}}},
      {"misspelt numbered section", "[gamebuton1]\nx=1\n", {}, {},
       {{P, "[gamebuton1]", "did you mean [gamebutton1]?"}}},
      {"section beyond its count", "[link3]\nurl=http://127.0.0.1/\n", {}, {},
       {{P, "[link3]", "beyond linkCount (2)"}}},
      {"leading zero", "[link02]\nx=1\n", {}, {}, {{P, "[link02]", "did you mean [link2]?"}}},
      {"entries above the first header", "", {}, {},
       {{P, "[] title", "belongs under [global]"}}, "title=Demo\r\n"},
      {"broken header", "[link1\nx=5\n", {}, {},
       {{P, "config/cg.txt", "1 entry follows a line that starts with \"[\""}}},
      // Numbers and colours.
      {"letter in a number", "[link1]\nx=6l2\n", {}, {},
       {{P, "[link1] x", "\"6l2\" is not a whole number; the launcher reads 6"}}},
      {"word for a number", "[global]\nport=eighty\n", {}, {},
       {{P, "[global] port", "the launcher reads 0"}}},
      {"empty number with a default", "[global]\nminGameWidth=\n", {}, {},
       {{P, "[global] minGameWidth", "reads 0, not the default 800"}}},
      {"empty number defaulting to 0", "[link1]\nx=\n", {}, {}, {}},
      {"word for a number giving the default", "[global]\npageTimeout=soon\n", {}, {},
       {{P, "[global] pageTimeout", "the launcher reads 0 and uses the default 15 instead"}}},
      {"number beyond 32 bits", "[link2]\nheight=99999999999\n", {}, {},
       {{P, "[link2] height", "the launcher reads 2147483647"},
        {P, "[link2] x, y, width, height", "reaches outside config/main1.png"}}},
      {"negative number", "[gamebutton1]\nx=-56\n", {}, {}, {}},
      {"web colour", "[global]\ntitleColor=#FFD36B\n", {}, {},
       {{P, "[global] titleColor", "#FFD36B (red 255, green 211, blue 107) is 7066623"}}},
      {"hexadecimal colour", "[gamebutton1]\ncolor=0x6BD3FF\n", {}, {},
       {{P, "[gamebutton1] color", "read as hexadecimal is 7066623"}}},
      {"named colour", "[gamebutton1]\ncolor=white\n", {}, {},
       {{P, "[gamebutton1] color", "16777215 is white"}}},
      {"page time limit", "[global]\npageTimeout=3\n", {}, {}, {}},
      {"page time limit below one second", "[global]\npageTimeout=0\n", {}, {},
       {{P, "[global] pageTimeout", "0 is below 1 second; the launcher waits the default 15 s"}}},
      // Addresses.
      {"page area without a scheme", "[link2]\nurl=www.example.com/news\n", {}, {},
       {{P, "[link2] url", "error page instead (write http://www.example.com/news)"}}},
      {"page area without an address", "[link2]\nurl=\n", {}, {},
       {{P, "[link2] url", "\"\" has no http:// or https://"}}},
      {"page area on host and port", "[link2]\nurl=127.0.0.1:8080/news\n", {}, {},
       {{P, "[link2] url", "(write http://127.0.0.1:8080/news)"}}},
      {"button to another scheme", "[link1]\nurl=ftp://127.0.0.1/\n", {}, {},
       {{P, "[link1] url", "the button does nothing when pressed"}}},
      {"capital scheme", "[link1]\nurl=HTTP://127.0.0.1/\n", {}, {}, {}},
      {"first run page", "[global]\nfirst_run_url=welcome.html\n", {}, {},
       {{P, "[global] first_run_url", "on the first run"}}},
      {"game address", "[global]\nfirstUrl=example.com/play\n", {}, {},
       {{P, "[global] firstUrl", "game window shows an error page"}}},
      {"game window link button", "[gamebutton1]\ntype=1\nurl=example.com\n", {}, {},
       {{P, "[gamebutton1] url", "does nothing"}}},
      // Places and pictures.
      {"button outside the artwork", "[link1]\nx=1736\n", {}, {},
       {{P, "[link1] x, y", "(x 1736, y 10, 20x10 from config/1_n.png) reaches outside "
                            "config/main1.png (300x200)"}}},
      {"page area outside the artwork", "[link2]\nheight=2210\n", {}, {},
       {{P, "[link2] x, y, width, height", "the part outside is not shown"}}},
      {"empty page area", "[link2]\nwidth=0\n", {}, {},
       {{P, "[link2] width, height", "0x100: the page area is empty"}}},
      {"faces of different sizes", "", {}, {{"config/1_d.png", MakeTestPng(21, 10, false)}},
       {{P, "[link1] type", "config/1_n.png is 20x10, config/1_d.png is 21x10"}}},
      {"button without pressed face", "", {"config/1_d.png"}, {},
       {{P, "[link1] type", "needs config/1_d.png"}}},
      {"close button without faces", "[link2]\ntype=3\n", {}, {},
       {{P, "[link2] type", "needs config/2_n.png"}, {P, "[link2] type", "needs config/2_d.png"}}},
      {"no kind of link", "[link2]\ntype=7\n", {}, {},
       {{P, "[link2] type", "7 is no kind of link"}}},
      {"link the count covers but the text lacks", "[global]\nlinkCount=3\n", {}, {},
       {{P, "[link3]", "missing while linkCount is 3"}}},
      {"button states past the sheet", "[gamePic1]\ny=50\n", {}, {},
       {{P, "[gamePic1] x, y, width, height",
         "y 50 to 130 (y + 3 x height + 2 x interval)"}}},
      {"edge picture missing", "[global]\nedgeImage3=2\n", {}, {},
       {{P, "[global] edgeImage3", "picture 2 does not exist"}}},
      {"button picture 0", "[gamebutton1]\nimage=0\n", {}, {},
       {{P, "[gamebutton1] image", "picture 0 does not exist"}}},
      {"no sprite sheet", "", {"config/style.png"}, {}, {{P, "config/style.png", "missing"}}},
      {"no logo", "", {"config/logo.png"}, {}, {{P, "config/logo.png", "missing"}}},
      {"no artwork", "", {"config/main1.png"}, {}, {{P, "config/main1.png", "missing"}}},
      {"broken face", "", {}, {{"config/1_n.png", "GIF89a"}},
       {{P, "config/1_n.png", "does not decode as PNG"}}},
      // Counts and texts.
      {"no configuration text", "", {"config/cg.txt"}, {}, {{P, "config/cg.txt", "missing"}}},
      {"no links", "[global]\nlinkCount=0\n", {}, {},
       {{P, "[global] linkCount", "0 is below 1"},
        {P, "[link1]", "linkCount is 0, so it reads none"},
        {P, "[link2]", "linkCount is 0, so it reads none"}}},
      {"too many pictures", "[global]\npicCount=5000\n", {}, {},
       {{P, "[global] picCount", "5000 is above 4096"}}},
      {"title too long", "[global]\ntitle=" + std::string(128, 't') + "\n", {}, {},
       {{P, "[global] title", "128 bytes; the field holds at most 127"}}},
      {"longest title", "[global]\ntitle=" + std::string(127, 't') + "\n", {}, {}, {}},
      {"menu title too long",
       "[global]\nmenuCount=1\n[menu1]\ntitle=" + std::string(32, 'm') + "\n", {}, {},
       {{P, "[menu1] title", "32 bytes"}}},
      {"empty marker", "[global]\ngameheader=\n", {}, {},
       {{P, "[global] gameheader", "empty while the launcher is shown"}}},
      {"empty marker without launcher", "[global]\ngameheader=\nfirstUrl=http://127.0.0.1/\n",
       {}, {}, {}},
      // Updates.
      {"update channel", kUpdateText, {}, {}, {}},
      {"update over plain http", kUpdateText + "server=update.example.com\nport=80\n", {}, {},
       {{N, "[global] server", "updates travel over plain http"}}},
      {"https server on port 80", kUpdateText + "port=80\n", {}, {},
       {{N, "[global] port", "80 with an https server"}}},
      {"update without a server", kUpdateText + "server=\n", {}, {},
       {{P, "[global] server", "empty while versionUrl is set"}}},
      {"version file path without a slash", kUpdateText + "versionUrl=update/version.txt\n", {},
       {}, {{P, "[global] versionUrl", "\"update/version.txt\" does not start with \"/\""}}},
      {"executable path empty", kUpdateText + "exeUrl=\n", {}, {},
       {{P, "[global] exeUrl", "\"\" does not start with \"/\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Each case starts from a new clean copy, so no edit carries over.
    auto items = CleanItems();
    items["config/cg.txt"] = c.prependText + items["config/cg.txt"] + c.appendText;
    // Removal has to follow the text edit above. Indexing the map creates a missing item, so the
    // other order would bring back config/cg.txt in the case that takes it out.
    for (const auto& name : c.remove) items.erase(name);
    for (const auto& [name, data] : c.replace) items[name] = data;

    const ProcessResult result = RunPack({"check", Build(dir, items)});
    // The status is derived from the expected findings: one problem among them is enough for 1,
    // while a case with notes only, or with nothing, expects 0.
    const bool problems = std::any_of(c.expected.begin(), c.expected.end(),
                                      [](const Finding& f) { return f.kind == Kind::kProblem; });
    EXPECT_EQ(result.exitStatus, problems ? 1 : 0) << result.out;
    std::vector<Finding> found = Parse(result.out);
    // Catches findings nobody asked for, which the search below would pass over.
    EXPECT_EQ(found.size(), c.expected.size()) << result.out;
    for (const Finding& wanted : c.expected) {
      // Kind and place must be equal, but the text only has to contain the wanted piece.
      auto match = std::find_if(found.begin(), found.end(), [&](const Finding& f) {
        return f.kind == wanted.kind && f.where == wanted.where &&
               f.says.find(wanted.says) != std::string::npos;
      });
      EXPECT_NE(match, found.end()) << "missing: " << wanted.where << ": ..." << wanted.says
                                    << "...\nin:\n" << result.out;
      // A matched finding is used up, so two expected ones cannot share a line. The close button
      // without faces needs this, as both its findings stand at "[link2] type" and differ only in
      // the picture named. The test for end() matters because the expectation above does not stop
      // the loop, and erasing end() is undefined.
      if (match != found.end()) found.erase(match);
    }
  }
}

TEST(PackageCheck, FindsNothingInTheSamplePackage) {
#ifndef DEMO_PACKAGE_PATH
  // Without the macro there is no path to compile in, so the test reports itself as skipped rather
  // than passed.
  GTEST_SKIP() << "the sample package is built with the desktop build only";
#else
  ProcessResult result = RunPack({"check", DEMO_PACKAGE_PATH});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  // The whole output is compared because notes leave the status at 0 and would otherwise go
  // unnoticed.
  EXPECT_EQ(result.out, std::string(DEMO_PACKAGE_PATH) + ": no problems found\n");
#endif
}

TEST(PackageCheck, ReportsAFileThatIsNoPackage) {
  TempDir dir;
  ProcessResult result = RunPack({"check", BuildRawPackage(dir, "")});
  EXPECT_EQ(result.exitStatus, 1);
  // Here the place is the word "package", as there is no item or section to name. The finding goes
  // to standard output like the others, whereas list and extract report such a file on standard
  // error.
  EXPECT_EQ(result.out.rfind("package: the launcher shows", 0), 0u) << result.out;
}

}  // namespace
