// The `config` verb: what a package configures, as the launcher reads it.

#include <cstdio>
#include <string>

#include "json_writer.h"
#include "package/messages.h"
#include "package/package_reader.h"
#include "package/text_encoding.h"
#include "verbs.h"

namespace {

// The launcher's own start-up reading, step for step: the package, its
// configuration text, the typed configuration, then the launcher artwork.
// Answers the failure the launcher would report.
bool ReadLikeStartup(const std::string& path, PackageReader* reader, Failure* failure) {
  // The || chain stops at the first step that fails, so `failure` keeps that step's report and the
  // later steps do not run. The order matters: the text has to be loaded before the typed
  // configuration is built.
  if (!reader->Open(path, failure) || !reader->LoadConfigText("config/cg.txt", failure) ||
      !reader->BuildConfig(failure)) {
    return false;
  }
  Image artwork;
  // An item that cannot be loaded and one that loads as an empty picture are separate outcomes:
  // the reader reports the first, and the second gets its message below.
  if (!reader->LoadImageItem("config/main1.png", &artwork, failure)) return false;
  if (artwork.IsEmpty()) {
    // The launcher cannot shape its window from artwork that does not decode.
    failure->message = messages::kReadImageFailed;
    return false;
  }
  return true;
}

// The two lambdas write a key together with its value, into whichever container was opened last,
// so the same pair serves the top object and the list records. The order of calls is the order of
// the output.
void WriteConfig(const LauncherConfig& c, JsonWriter* json) {
  // Values pass through ToDisplayText because JsonWriter takes only UTF-8, while configuration
  // texts may be saved in GBK.
  auto text = [&](const char* key, const std::string& value) {
    json->Key(key);
    json->String(ToDisplayText(value));
  };
  auto number = [&](const char* key, int64_t value) {
    json->Key(key);
    json->Number(value);
  };

  json->BeginObject();
  text("gameheader", c.gameheader);
  number("linkCount", c.linkCount);
  number("minGameWidth", c.minGameWidth);
  number("minGameHeight", c.minGameHeight);
  number("titleColor", c.titleColor);
  text("first_run_url", c.first_run_url);
  text("title", c.title);
  text("firstUrl", c.firstUrl);
  text("notityTitle", c.notityTitle);
  text("notifyCloseTitle", c.notifyCloseTitle);
  text("clearFlashTitle", c.clearFlashTitle);
  text("clearFlashMsg", c.clearFlashMsg);
  text("closeMsg", c.closeMsg);
  text("versionUrl", c.versionUrl);
  text("exeUrl", c.exeUrl);
  text("server", c.server);
  text("version", c.version);
  number("port", c.port);
  number("menuCount", c.menuCount);
  number("logx", c.logx);
  number("logy", c.logy);
  number("titlex", c.titlex);
  number("titley", c.titley);
  number("titleWidth", c.titleWidth);
  number("titleHeight", c.titleHeight);
  number("picCount", c.picCount);
  number("gameButtonCount", c.gameButtonCount);
  text("updateKey", c.updateKey);
  number("pageTimeout", c.pageTimeout);

  json->Key("edgeImages");
  // A one-line array: pictures 1, 2 and 3 come out as [1, 2, 3].
  json->BeginArray(true);
  for (int32_t picture : c.edgeImages) json->Number(picture);
  json->EndArray();

  json->Key("links");
  // The array spreads over lines but each record stays on one, so every link has a line of its
  // own. Without links the output is [].
  json->BeginArray();
  for (const LinkItem& link : c.links) {
    json->BeginObject(true);
    text("url", link.url);
    number("x", link.x);
    number("y", link.y);
    number("width", link.width);
    number("height", link.height);
    number("type", link.type);
    json->EndObject();
  }
  json->EndArray();

  json->Key("menus");
  json->BeginArray();
  for (const MenuItem& menu : c.menus) {
    json->BeginObject(true);
    text("title", menu.title);
    number("type", menu.type);
    number("shortCut", menu.shortCut);
    json->EndObject();
  }
  json->EndArray();

  json->Key("pictures");
  json->BeginArray();
  for (const GamePicture& picture : c.pictures) {
    json->BeginObject(true);
    number("x", picture.x);
    number("y", picture.y);
    number("width", picture.width);
    number("height", picture.height);
    number("interval", picture.interval);
    number("count", picture.count);
    json->EndObject();
  }
  json->EndArray();

  json->Key("buttons");
  json->BeginArray();
  for (const GameButton& button : c.buttons) {
    json->BeginObject(true);
    number("x", button.x);
    number("y", button.y);
    number("type", button.type);
    number("image", button.image);
    number("color", button.color);
    number("shortCut", button.shortCut);
    text("title", button.title);
    text("url", button.url);
    text("tips", button.tips);
    json->EndObject();
  }
  json->EndArray();
  json->EndObject();
}

// Puts one JSON document on stdout whether or not the launcher would start, so a caller can parse
// both cases and tell them apart by the "failure" key or the exit status. A wrong command line
// returns before any JSON is written.
int RunConfig(int argc, char** argv) {
  const char* verb = "config";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 1) return UsageError(verb, "needs PACKAGE");

  PackageReader reader;
  Failure failure;
  JsonWriter json;
  if (!ReadLikeStartup(args.positional[0], &reader, &failure)) {
    json.BeginObject();
    json.Key("failure");
    json.BeginObject();
    json.Key("message");
    // Written without conversion, so the message must be UTF-8 already; the detail below is
    // converted first.
    json.String(failure.message);
    json.Key("detail");
    json.String(ToDisplayText(failure.detail));
    json.EndObject();
    json.EndObject();
    std::fputs(json.Text().c_str(), stdout);
    // The detail is preferred; when it is empty, the message takes its place.
    return Failed(verb, "the launcher would not start: " +
                            (failure.detail.empty() ? failure.message : failure.detail));
  }
  // ReadLikeStartup must have succeeded first, since its BuildConfig step produces the
  // configuration read here.
  WriteConfig(reader.GetConfig(), &json);
  std::fputs(json.Text().c_str(), stdout);
  return kExitOk;
}

}  // namespace

// A const at namespace scope is private to its source file by default; `extern` lets the verb
// table refer to this one.
extern const Verb kConfigVerb = {
    "config", "print what a package configures, as JSON",
    "Usage: launcher-pack config PACKAGE\n"
    "\n"
    "Reads PACKAGE exactly as the launcher does at start-up (archive, config/cg.txt,\n"
    "typed configuration, config/main1.png) and prints the configuration as JSON\n"
    "(UTF-8): every [global] value, \"edgeImages\" and the lists \"links\", \"menus\",\n"
    "\"pictures\" and \"buttons\", with defaults applied. Texts saved in GBK are\n"
    "converted to UTF-8.\n"
    "\n"
    "When the launcher would fail to start, prints instead\n"
    "  {\"failure\": {\"message\": TEXT, \"detail\": TEXT}}\n"
    "with the message the launcher shows (empty when it shows none) and what went\n"
    "wrong, and exits with status 1.\n",
    RunConfig};
