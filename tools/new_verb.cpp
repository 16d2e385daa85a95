// The `new` verb: a configuration folder that works as it stands, for an
// operator to start from.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "package/files.h"
#include "package/ini_document.h"
#include "package/launcher_config.h"
#include "package/text_encoding.h"
#include "template_artwork.h"
#include "verbs.h"

namespace fs = std::filesystem;

namespace {

// Addresses that plainly need replacing: the .invalid domain never resolves.
constexpr const char* kPlaceholderPage = "http://example.invalid/launcher/news.html";
// Used only when neither --side-page nor --page is given.
constexpr const char* kPlaceholderSidePage = "http://example.invalid/launcher/notice.html";
// Defaults go through the same checks as given values, so this one must satisfy CheckTitle too.
constexpr const char* kDefaultTitle = "My Game";

// The configuration, with @TITLE@, @PAGE@ and @SIDE_PAGE@ to fill in. Lines
// end in LF here and CR LF in the file. The pictures are drawn from what it
// says, so positions are changed here and nowhere else.
constexpr const char* kConfigTemplate =
    R"(; Launcher configuration made by launcher-pack new. It works as it stands:
;
;   launcher-pack build LAUNCHER THIS_FOLDER -o OUT    packs it onto the launcher
;   launcher-pack preview OUT -o preview.png          shows what players will see
;
; Replace the two page addresses (example.invalid, in [link1] and [link2]) with
; your own pages, then change what you like. docs/configuration.md describes
; every key. This text is UTF-8 with CR LF line ends; lines starting with ";"
; are comments.

[global]
; Names the launcher and the game window, and is the game window's title text.
title=@TITLE@
; When the first page area goes to an address containing this text, the
; launcher closes and the game window opens that address (only the part after
; the text when the address starts with it).
gameheader=gameclient=
; Shown in the first page area on a player's very first run instead of its own
; address; empty for none.
first_run_url=
; An address here (more than 2 characters) skips the launcher: the game window
; opens it at once.
firstUrl=
; The question before quitting, and the notification area's tip and quit item.
closeMsg=Quit the game?
notityTitle=@TITLE@
notifyCloseTitle=Quit
version=1.0
; No self-update while versionUrl is empty (see launcher-pack keygen, release).
versionUrl=

; The launcher is main1.png with linkCount links over it, [link1] onwards.
linkCount=4

; The game window. Its smallest size, and the size it restores to:
minGameWidth=1024
minGameHeight=640
; Its title text: top-left corner, box and colour. Colours are decimal numbers
; of blue, green and red: 65536 * blue + 256 * green + red, so white is
; 16777215 and #FFD36B (red FF, green D3, blue 6B) is
; 65536 * 107 + 256 * 211 + 255 = 7066623.
titlex=30
titley=7
titleWidth=400
titleHeight=16
titleColor=16777215
; Where logo.png goes.
logx=8
logy=7
; The frame, from [gamePicN] pictures of style.png in this order: top-left,
; top (the title bar), top-right, left, right, bottom-left, bottom,
; bottom-right. Corners keep their size; edges are stretched between them.
edgeImage1=1
edgeImage2=2
edgeImage3=3
edgeImage4=4
edgeImage5=5
edgeImage6=6
edgeImage7=7
edgeImage8=8
picCount=12
gameButtonCount=4

; Links: type 4 is a page area at x, y, width x height showing url. Types 1, 2
; and 3 are buttons at x, y showing N_n.png, and N_d.png while pressed, N being
; the link's number: 1 opens url, 2 minimises and 3 closes the launcher.

; REPLACE the address: the main page area. Its navigations are watched for
; gameheader.
[link1]
type=4
url=@PAGE@
x=24
y=108
width=600
height=468

; REPLACE the address: the side page area. Page areas stay hidden until the
; first one has loaded its page.
[link2]
type=4
url=@SIDE_PAGE@
x=644
y=108
width=292
height=468

; The minimise button: 3_n.png and 3_d.png.
[link3]
type=2
x=870
y=40

; The close button: 4_n.png and 4_d.png. It asks closeMsg first.
[link4]
type=3
x=908
y=40

; Pictures in style.png: x, y, width and height. A button's picture holds its
; normal, pressed and hover states stacked, interval rows apart.
; The top-left corner.
[gamePic1]
x=0
y=0
width=4
height=30

; The title bar.
[gamePic2]
x=6
y=0
width=40
height=30

; The top-right corner.
[gamePic3]
x=48
y=0
width=4
height=30

; The left edge.
[gamePic4]
x=54
y=0
width=4
height=20

; The right edge.
[gamePic5]
x=60
y=0
width=4
height=20

; The bottom-left corner.
[gamePic6]
x=66
y=0
width=4
height=4

; The bottom edge.
[gamePic7]
x=72
y=0
width=20
height=4

; The bottom-right corner.
[gamePic8]
x=94
y=0
width=4
height=4

; The close button's states.
[gamePic9]
x=0
y=32
width=30
height=26
interval=1

; The maximise button's states.
[gamePic10]
x=32
y=32
width=30
height=26
interval=1

; The restore button's states.
[gamePic11]
x=64
y=32
width=30
height=26
interval=1

; The minimise button's states.
[gamePic12]
x=96
y=32
width=30
height=26
interval=1

; Title-bar buttons: picture `image`, at x counted from the window's right edge
; and y from its top. Type 5 asks closeMsg, then closes the game and starts the
; launcher again; 6 maximises and 10 restores (one of the two shows at a time,
; so they share a place); 7 minimises. tips is the tooltip.
[gamebutton1]
type=5
image=9
x=-34
y=2
tips=Close

[gamebutton2]
type=6
image=10
x=-66
y=2
tips=Maximise

[gamebutton3]
type=10
image=11
x=-66
y=2
tips=Restore

[gamebutton4]
type=7
image=12
x=-98
y=2
tips=Minimise
)";

// `from` must not be empty: an empty string is found at every position, and the loop would not
// end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. For "a\nb" with "\n" to "\r\n", the match at 1 gives "a\r\nb" and the search
  // goes on at 3; resuming at 1 would find the same line feed for ever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Expects bare LF line ends: a CR LF already in the text would become CR CR LF.
std::string WithCrLf(const std::string& text) { return ReplaceAll(text, "\n", "\r\n"); }

// Looks up how many bytes a field holds. The callers accept at most one byte less than the result.
size_t Capacity(const char* section, const char* key) {
  for (const TextCapacity& field : TextCapacities()) {
    // Going through std::string makes == compare characters; between two plain char pointers it
    // would compare addresses.
    if (std::string(field.section) == section && std::string(field.key) == key) {
      return field.capacity;
    }
  }
  // Zero means the field is not in the table. Callers subtract one from the result, so the names
  // they pass must be listed there.
  return 0;
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    // The cast matters where char is signed: the byte 0xC3, which starts a UTF-8 "é", would be -61
    // there and count as a control character. Tabs and line ends are refused along with the rest.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A title goes into `title` and `notityTitle` as it is: one line of UTF-8
// that fits both fields. The reader trims values, so spaces around it would
// be lost anyway.
bool CheckTitle(const std::string& title, std::string* why) {
  // One title fills two fields, so the smaller one decides. A smaller capacity of 64 gives the 63
  // bytes the help text names. The limit counts bytes, not characters: 22 characters of three
  // bytes each make 66 and are refused.
  const size_t fits = std::min(Capacity("global", "title"), Capacity("global", "notityTitle")) - 1;
  // The test for empty comes first because front() and back() need at least one character.
  if (title.empty() || title.front() == ' ' || title.back() == ' ') {
    *why = "--title must not be empty or start or end with a space";
  } else if (!IsValidUtf8(title) || HasControlCharacter(title)) {
    *why = "--title must be one line of UTF-8 text";
  } else if (title.size() > fits) {
    *why = "--title has " + std::to_string(title.size()) + " bytes; at most " +
           std::to_string(fits) + " fit the notification area's tip";
  } else {
    return true;
  }
  return false;
}

// Accepts an address that can stand as a value on one line of cg.txt. It is applied to the
// placeholders as well as to given addresses, and `option` only serves to name the culprit in the
// message.
bool CheckPage(const char* option, const std::string& address, std::string* why) {
  const bool web = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
  if (!web || address.find_first_of(" \t") != std::string::npos || HasControlCharacter(address)) {
    *why = std::string(option) + " needs an http:// or https:// address without spaces";
    return false;
  }
  // An address as long as the capacity is already too long, which is why the message gives the
  // capacity minus one. The table is asked for "link", without the number that cg.txt puts in
  // [link1].
  if (address.size() >= Capacity("link", "url")) {
    *why = std::string(option) + " has " + std::to_string(address.size()) +
           " bytes; a page address holds at most " + std::to_string(Capacity("link", "url") - 1);
    return false;
  }
  return true;
}

// Writes a file that did not exist: an operator's own work is never
// replaced.
bool WriteNewFile(const fs::path& path, const std::string& bytes, std::string* why) {
  // Mode 0644 lets the owner write and everyone read.
  std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(path.string(), 0644, why);
  // The pointer is tested first because creation may have failed. CommitAsNew comes last, so the
  // final name is asked for only once the bytes are written and synced; a failure at any step
  // skips the rest.
  return file && file->Write(bytes.data(), bytes.size(), why) && file->Sync(why) &&
         file->CommitAsNew(path.string(), why);
}

// Works in a fixed order: check the options, prepare the folder, fill in the template, read it
// back, draw the pictures from the result, and only then write files. Trouble with the template or
// the drawing therefore shows up before the first file exists.
int RunNew(int argc, char** argv) {
  const char* verb = "new";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {"--title", "--page", "--side-page"}, {}, &args, &why)) {
    return UsageError(verb, why);
  }
  if (args.positional.size() != 1) return UsageError(verb, "needs FOLDER");
  const fs::path folder = args.positional[0];
  // count() separates an option that was not given from one given as empty: the first takes the
  // default, while an empty title is kept and then refused by CheckTitle.
  const std::string title = args.values.count("--title") ? args.values["--title"] : kDefaultTitle;
  const std::string page = args.values.count("--page") ? args.values["--page"] : kPlaceholderPage;
  // One page given serves both areas until the operator gives the second.
  const std::string sidePage = args.values.count("--side-page") ? args.values["--side-page"]
                               : args.values.count("--page")    ? page
                                                                : kPlaceholderSidePage;
  // Checked before the disk is touched, so a wrong option leaves no folder behind. The checks also
  // keep line ends out of the values, which could otherwise add lines of their own to cg.txt.
  if (!CheckTitle(title, &why) || !CheckPage("--page", page, &why) ||
      !CheckPage("--side-page", sidePage, &why)) {
    return UsageError(verb, why);
  }

  std::error_code error;
  // A missing folder and an empty one both pass. is_empty answers false when it fails, so an
  // existing folder that cannot be read is refused as well.
  if (fs::exists(folder, error) && !fs::is_empty(folder, error)) {
    return Failed(verb, folder.string() + " exists and is not empty; give a new folder");
  }
  // The return value is no use here, because it is also false when the folder already exists; only
  // `error` tells a failure.
  fs::create_directories(folder, error);
  if (error) return Failed(verb, "cannot create " + folder.string() + ": " + error.message());

  // Replaces every occurrence, which fills both `title` and `notityTitle`.
  std::string text = ReplaceAll(kConfigTemplate, "@TITLE@", title);
  text = ReplaceAll(text, "@PAGE@", page);
  // Line ends are converted last, once all placeholders are filled in, so the whole text gets CR
  // LF in one pass.
  text = WithCrLf(ReplaceAll(text, "@SIDE_PAGE@", sidePage));
  // The pictures follow the configuration as the launcher reads it.
  IniDocument ini;
  LauncherConfig config;
  // Parses the very text that goes into cg.txt, so the pictures are drawn from the same values the
  // file holds. A template edit that breaks the reading stops here, before any file is written.
  if (!ini.Load(text) || !BuildConfig(ini, &config)) {
    return Failed(verb, "the configuration template does not read back");
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (!DrawTemplateArtwork(config, title, &files, &why)) return Failed(verb, why);
  // Put in front after the drawing, so cg.txt is written first and the pictures keep their order
  // behind it.
  files.insert(files.begin(), {"cg.txt", text});
  for (const auto& [name, bytes] : files) {
    if (!WriteNewFile(folder / name, bytes, &why)) return Failed(verb, why);
  }
  // The count leaves out cg.txt: 8 entries in `files` are reported as 7 pictures.
  std::printf("%s: cg.txt and %zu pictures. Replace the page addresses in cg.txt, then:\n"
              "  launcher-pack build LAUNCHER %s -o OUT\n",
              folder.string().c_str(), files.size() - 1, folder.string().c_str());
  return kExitOk;
}

}  // namespace

// The help text spells out the default title, the placeholder address and the 63-byte limit by
// hand, so a change to kDefaultTitle, kPlaceholderPage or the field capacities has to be repeated
// here.
extern const Verb kNewVerb = {
    "new", "write a configuration folder to start from: cg.txt and artwork",
    "Usage: launcher-pack new FOLDER [--title TEXT] [--page URL] [--side-page URL]\n"
    "\n"
    "Writes a configuration folder that builds into a working launcher as it\n"
    "stands: a commented cg.txt (UTF-8, CR LF) and artwork drawn for it: the\n"
    "launcher picture main1.png (960x600, transparent corners) with two page\n"
    "areas, a minimise and a close button (3_n.png, 3_d.png, 4_n.png, 4_d.png),\n"
    "and the game window's sprite sheet style.png (frame, title bar, close,\n"
    "maximise, restore and minimise buttons with their three states) and\n"
    "logo.png. FOLDER is created; an existing one must be empty.\n"
    "\n"
    "  --title TEXT      the launcher's and the game window's title (default\n"
    "                    \"My Game\"); at most 63 bytes of UTF-8\n"
    "  --page URL        the main page area's address (default a placeholder,\n"
    "                    http://example.invalid/launcher/news.html, to replace)\n"
    "  --side-page URL   the second page area's address (default: --page when\n"
    "                    given, else a placeholder)\n",
    RunNew};
