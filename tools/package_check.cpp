// The `check` verb: every problem in a package that its operator can fix.

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "package/images.h"
#include "package/launcher_config.h"
#include "package/messages.h"
#include "package/package_reader.h"
#include "update/server_url.h"
#include "update/update_signature.h"
#include "verbs.h"

namespace {

// What the rules look at: the opened package and its configuration as far
// as it could be read.
struct CheckedPackage {
  PackageReader reader;
  std::set<std::string> items;
  bool textLoaded = false;   // config/cg.txt was read
  bool configBuilt = false;  // the typed configuration, lists included, exists
  // Pictures that decoded, by item name.
  std::map<std::string, Bitmap> pictures;
};

using Problems = std::vector<std::string>;

// A rule appends one line per problem, naming the section and key (or the
// item) concerned.
using CheckRule = void (*)(const CheckedPackage& package, Problems* problems);

std::string Section(const char* prefix, size_t n) { return prefix + std::to_string(n); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void CheckConfigText(const CheckedPackage& package, Problems* problems) {
  if (!package.textLoaded) {
    problems->push_back("config/cg.txt: missing; the launcher shows " +
                        Quoted(messages::kReadIniFailed) + " and ends");
  }
}

void CheckLinkCount(const CheckedPackage& package, Problems* problems) {
  if (package.textLoaded && !package.configBuilt) {
    problems->push_back("[global] linkCount: " +
                        std::to_string(package.reader.GetConfig().linkCount) +
                        " is below 1; the launcher refuses the configuration and ends");
  }
}

void CheckCounts(const CheckedPackage& package, Problems* problems) {
  if (!package.textLoaded) return;
  for (const char* key : {"linkCount", "menuCount", "picCount", "gameButtonCount"}) {
    const int32_t count = package.reader.GetInt("global", key, 0);
    if (count > kMaxRecords) {
      problems->push_back("[global] " + std::string(key) + ": " + std::to_string(count) +
                          " is above " + std::to_string(kMaxRecords) +
                          ", the most records the launcher reads");
    }
  }
}

void CheckTextLengths(const CheckedPackage& package, Problems* problems) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.reader.GetConfig();
  const std::map<std::string, size_t> counts = {{"link", config.links.size()},
                                                {"menu", config.menus.size()},
                                                {"gamebutton", config.buttons.size()}};
  for (const TextCapacity& field : TextCapacities()) {
    std::vector<std::string> sections;
    if (std::string(field.section) == "global") {
      sections.push_back("global");
    } else {
      for (size_t n = 1; n <= counts.at(field.section); ++n) {
        sections.push_back(Section(field.section, n));
      }
    }
    for (const std::string& section : sections) {
      const std::string value = package.reader.GetText(section, field.key, "");
      if (value.size() >= field.capacity) {
        problems->push_back("[" + section + "] " + field.key + ": " +
                            std::to_string(value.size()) + " bytes; the field holds at most " +
                            std::to_string(field.capacity - 1));
      }
    }
  }
}

void CheckGameHeader(const CheckedPackage& package, Problems* problems) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.reader.GetConfig();
  if (config.gameheader.empty() && config.firstUrl.size() <= 2) {
    problems->push_back(
        "[global] gameheader: empty while the launcher is shown (no firstUrl); the launcher "
        "page's first address would be taken as the game address");
  }
}

// Link types 1 (address), 2 (minimise) and 3 (close) are image buttons.
void CheckLinkButtons(const CheckedPackage& package, Problems* problems) {
  if (!package.configBuilt) return;
  const std::vector<LinkItem>& links = package.reader.GetConfig().links;
  for (size_t n = 1; n <= links.size(); ++n) {
    const int32_t type = links[n - 1].type;
    if (type < 1 || type > 3) continue;
    for (const char* state : {"_n.png", "_d.png"}) {
      const std::string item = "config/" + std::to_string(n) + state;
      if (!package.items.count(item)) {
        problems->push_back("[" + Section("link", n) + "] type: button (type " +
                            std::to_string(type) + ") needs " + item +
                            ", which the package lacks; the launcher makes no links from here on");
      }
    }
  }
}

std::string PictureRange(size_t pictures) {
  return pictures == 0 ? "there are no pictures (picCount)"
                       : "pictures are numbered 1.." + std::to_string(pictures) + " (picCount)";
}

void CheckPictureNumbers(const CheckedPackage& package, Problems* problems) {
  if (!package.configBuilt) return;
  const LauncherConfig& config = package.reader.GetConfig();
  const size_t count = config.pictures.size();
  auto valid = [&](int32_t number) { return number >= 1 && static_cast<size_t>(number) <= count; };
  for (size_t i = 0; i < config.edgeImages.size(); ++i) {
    if (!valid(config.edgeImages[i])) {
      problems->push_back("[global] edgeImage" + std::to_string(i + 1) + ": picture " +
                          std::to_string(config.edgeImages[i]) + " does not exist; " +
                          PictureRange(count));
    }
  }
  for (size_t n = 1; n <= config.buttons.size(); ++n) {
    const int32_t image = config.buttons[n - 1].image;
    if (!valid(image)) {
      problems->push_back("[" + Section("gamebutton", n) + "] image: picture " +
                          std::to_string(image) + " does not exist, so the button is not made; " +
                          PictureRange(count));
    }
  }
}

// Pictures are cut from the sprite sheet; a rectangle reaching outside it
// comes out partly blank. Button pictures hold three stacked states.
void CheckPictureRectangles(const CheckedPackage& package, Problems* problems) {
  if (!package.configBuilt) return;
  auto sheet = package.pictures.find("config/style.png");
  if (sheet == package.pictures.end()) return;
  const Bitmap& style = sheet->second;
  const LauncherConfig& config = package.reader.GetConfig();
  std::set<int32_t> edges(config.edgeImages.begin(), config.edgeImages.end()), buttons;
  for (const GameButton& button : config.buttons) buttons.insert(button.image);
  for (size_t n = 1; n <= config.pictures.size(); ++n) {
    const GamePicture& p = config.pictures[n - 1];
    const bool isButton = buttons.count(static_cast<int32_t>(n)) > 0;
    if (!isButton && !edges.count(static_cast<int32_t>(n))) continue;
    const std::string section = "[" + Section("gamePic", n) + "] ";
    if (p.width <= 0 || p.height <= 0) {
      problems->push_back(section + "width, height: " + std::to_string(p.width) + "x" +
                          std::to_string(p.height) + " is empty");
      continue;
    }
    const int64_t bottom = isButton ? int64_t{p.y} + 3 * int64_t{p.height} + 2 * int64_t{p.interval}
                                    : int64_t{p.y} + p.height;
    if (p.x < 0 || p.y < 0 || int64_t{p.x} + p.width > style.width || bottom > style.height) {
      problems->push_back(section + "x, y, width, height: " +
                          (isButton ? std::string("the three button states reach ")
                                    : std::string("the rectangle reaches ")) +
                          "outside config/style.png (" + std::to_string(style.width) + "x" +
                          std::to_string(style.height) + ")");
    }
  }
}

void CheckRequiredPictures(const CheckedPackage& package, Problems* problems) {
  const struct {
    const char* item;
    const char* role;
  } required[] = {{"config/main1.png", "the launcher artwork"},
                  {"config/style.png", "the game window's sprite sheet"},
                  {"config/logo.png", "the game window's logo"}};
  for (const auto& picture : required) {
    if (!package.items.count(picture.item)) {
      problems->push_back(std::string(picture.item) + ": missing (" + picture.role +
                          "); the launcher shows " + Quoted(messages::kReadImageFailed));
    }
  }
}

bool IsPngName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".png";
}

// Updates are installed only when signed with a configured key.
void CheckUpdateKey(const CheckedPackage& package, Problems* problems) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.reader.GetConfig();
  if (config.versionUrl.empty()) return;
  if (config.updateKey.empty()) {
    problems->push_back(
        "[global] updateKey: empty while versionUrl is set; the launcher installs no update "
        "without a key (make one with launcher-pack keygen)");
    return;
  }
  std::vector<UpdatePublicKey> keys;
  std::string why;
  if (!ParseUpdateKeys(config.updateKey, &keys, &why)) {
    problems->push_back("[global] updateKey: " + why + "; the launcher installs no update");
  }
}

// The update's addresses are the server, then ":" and the port, then the
// path as written: a path must start with "/".
void CheckUpdateAddresses(const CheckedPackage& package, Problems* problems) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.reader.GetConfig();
  if (config.versionUrl.empty()) return;
  if (config.server.empty()) {
    problems->push_back(
        "[global] server: empty while versionUrl is set; the launcher has no server to ask for "
        "updates");
  }
  const std::pair<const char*, const std::string*> paths[] = {{"versionUrl", &config.versionUrl},
                                                              {"exeUrl", &config.exeUrl}};
  for (const auto& [key, path] : paths) {
    if (path->empty() || (*path)[0] != '/') {
      problems->push_back("[global] " + std::string(key) + ": " + Quoted(*path) +
                          " does not start with \"/\"; the address is the server, \":\", the "
                          "port and then the path as written");
    }
  }
}

// Lines worth a look that are not problems: the launcher works as configured.
using Notes = std::vector<std::string>;

void NoteUpdateChannel(const CheckedPackage& package, Notes* notes) {
  if (!package.textLoaded) return;
  const LauncherConfig& config = package.reader.GetConfig();
  if (config.versionUrl.empty() || config.server.empty()) return;
  if (!IsHttpsServer(config.server)) {
    notes->push_back(
        "[global] server: updates travel over plain http; the signature still protects the "
        "executable, but anyone on the way can see them and hold them back (a server written "
        "as https://host uses TLS)");
  } else if (config.port == 80) {
    notes->push_back("[global] port: 80 with an https server; the launcher asks port 80 for "
                     "TLS (write port=443 for the usual one)");
  }
}

// The rules, in the order their problems are printed. Rules about updates
// (versionUrl without updateKey, ...) go at the end.
const CheckRule kRules[] = {
    CheckConfigText,    CheckLinkCount,         CheckCounts,           CheckTextLengths,
    CheckGameHeader,    CheckLinkButtons,       CheckPictureNumbers,   CheckPictureRectangles,
    CheckRequiredPictures, CheckUpdateKey,      CheckUpdateAddresses,
};

int RunCheck(int argc, char** argv) {
  const char* verb = "check";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 1) return UsageError(verb, "needs PACKAGE");
  const std::string& path = args.positional[0];

  CheckedPackage package;
  Failure failure;
  if (!package.reader.Open(path, &failure)) {
    std::printf("package: %s%s\n",
                failure.message.empty() ? "" : ("the launcher shows " + Quoted(failure.message) +
                                                 ": ").c_str(),
                failure.detail.c_str());
    return kExitFailed;
  }
  for (const std::string& name : package.reader.ListItems()) package.items.insert(name);
  package.textLoaded = package.reader.LoadConfigText("config/cg.txt", nullptr);
  package.configBuilt = package.textLoaded && package.reader.BuildConfig(nullptr);

  Problems problems;
  for (const std::string& name : package.items) {
    if (!IsPngName(name)) continue;
    auto bytes = package.reader.ReadItem(name);
    Bitmap bitmap;
    std::string reason = "the item cannot be read";
    if (bytes && DecodePngBitmap(*bytes, &bitmap, &reason)) {
      package.pictures.emplace(name, std::move(bitmap));
    } else {
      problems.push_back(name + ": does not decode as PNG: " + reason);
    }
  }
  for (CheckRule rule : kRules) rule(package, &problems);
  Notes notes;
  NoteUpdateChannel(package, &notes);

  for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "launcher-pack check: %zu problem%s in %s\n", problems.size(),
                 problems.size() == 1 ? "" : "s", path.c_str());
    return kExitFailed;
  }
  std::printf("%s: no problems found\n", path.c_str());
  return kExitOk;
}

}  // namespace

extern const Verb kCheckVerb = {
    "check", "report every problem in a package that its operator can fix",
    "Usage: launcher-pack check PACKAGE\n"
    "\n"
    "Prints one line per problem, naming the section and key (or the item) to fix:\n"
    "  - config/cg.txt missing, [global] linkCount below 1, counts above the most\n"
    "    records the launcher reads;\n"
    "  - texts longer than their field holds;\n"
    "  - an empty [global] gameheader while the launcher is shown (no firstUrl);\n"
    "  - a button link ([linkN] of type 1, 2 or 3) without config/N_n.png and\n"
    "    config/N_d.png;\n"
    "  - edgeImage1..8 and [gamebuttonN] image naming no picture (1..picCount), and\n"
    "    pictures whose rectangles reach outside config/style.png;\n"
    "  - config/main1.png, config/style.png or config/logo.png missing, and PNG\n"
    "    items that do not decode;\n"
    "  - [global] versionUrl set without a usable updateKey, without a server, or\n"
    "    with versionUrl or exeUrl not starting with \"/\".\n"
    "Lines starting with \"note:\" are worth a look but are not problems: an update\n"
    "channel over plain http, an https server on port 80.\n"
    "\n"
    "Exit status 0 when the package is clean, 1 when problems were found.\n",
    RunCheck};
