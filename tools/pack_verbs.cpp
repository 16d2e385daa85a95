// Verbs that make and take apart packages: build, list, extract.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "package/files.h"
#include "package/image_end.h"
#include "package/images.h"
#include "package/package_reader.h"
#include "package/package_writer.h"
#include "package_check.h"
#include "verbs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kItemPrefix = "config/";

std::span<const uint8_t> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

bool LooksLikeExecutable(const std::string& bytes) {
  return bytes.compare(0, 4, "\x7f" "ELF") == 0 || bytes.compare(0, 2, "MZ") == 0;
}

// A folder as the file system knows it, whatever name led to it.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

struct OpenFolder {
  FolderId id;
  fs::path path;
};

// Adds the files under `folder` to `names`: `prefix` followed by their path
// below it with "/" separators. Every entry keeps its own name, links too:
// the launcher finds artwork by its place in the folder, not by where the
// file really lies. Linked folders are followed; `open` holds the folders
// being walked, so that a link back to one of them (a loop) is refused.
bool WalkFolder(const fs::path& folder, const std::string& prefix, std::vector<OpenFolder>* open,
                std::vector<std::string>* names, std::string* why) {
  std::error_code error;
  fs::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    const std::string name = prefix + path.filename().string();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      // A link to nothing is no file; only files are stored.
      if (errno == ENOENT) continue;
      *why = "cannot read " + path.string() + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISREG(info.st_mode)) {
      names->push_back(name);
      continue;
    }
    if (!S_ISDIR(info.st_mode)) continue;
    const FolderId id{info.st_dev, info.st_ino};
    for (const OpenFolder& ancestor : *open) {
      if (ancestor.id == id) {
        *why = path.string() + " leads back to " + ancestor.path.string() +
               ", which contains it; a package cannot hold a loop of folders";
        return false;
      }
    }
    // Every level lengthens the names below it, and a chain of linked
    // folders can go deep: stop where no name could be found any more.
    if (std::string(kItemPrefix).size() + name.size() + 2 >= PackageReader::kMaxItemName) {
      *why = path.string() + ": the items below it would have names of " +
             std::to_string(PackageReader::kMaxItemName) +
             " bytes or more, which the launcher never finds";
      return false;
    }
    open->push_back({id, path});
    if (!WalkFolder(path, name + "/", open, names, why)) return false;
    open->pop_back();
  }
  if (error) {
    *why = "cannot read " + folder.string() + ": " + error.message();
    return false;
  }
  return true;
}

// The files under `folder`, as paths relative to it with "/" separators,
// sorted so that the same folder always gives the same archive.
bool CollectFiles(const fs::path& folder, std::vector<std::string>* names, std::string* why) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    *why = "cannot read " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  std::vector<OpenFolder> open = {{{info.st_dev, info.st_ino}, folder}};
  if (!WalkFolder(folder, "", &open, names, why)) return false;
  std::sort(names->begin(), names->end());
  return true;
}

int RunBuild(int argc, char** argv) {
  const char* verb = "build";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {"-o", "--output"}, {"--force"}, &args, &why)) {
    return UsageError(verb, why);
  }
  if (args.positional.size() != 2) return UsageError(verb, "needs EXE and CONFIG_DIR");
  std::string out = args.values.count("-o") ? args.values["-o"] : args.values["--output"];
  if (out.empty()) return UsageError(verb, "needs -o OUT");
  const std::string& exePath = args.positional[0];
  const fs::path folder = args.positional[1];

  std::string exe;
  if (!ReadRegularFile(exePath, kMaxToolInputBytes, &exe, &why)) return Failed(verb, why);
  if (!LooksLikeExecutable(exe)) {
    return Failed(verb, exePath + " is not an executable (neither ELF nor a Windows image)");
  }
  const std::optional<uint64_t> imageEnd = FindImageEnd(AsBytes(exe));
  if (!imageEnd) return Failed(verb, exePath + ": its headers point outside the file");
  if (*imageEnd < exe.size()) {
    // A second archive behind the first would never be read: the launcher
    // takes the archive from where the image ends.
    PackageReader existing;
    const bool isPackage = existing.Open(exePath, nullptr);
    return Failed(verb, exePath + (isPackage ? " already carries a package" : " has data") +
                            " appended after its own " + std::to_string(*imageEnd) +
                            " bytes; build from the bare launcher executable");
  }

  std::error_code error;
  if (!fs::is_directory(folder, error)) return Failed(verb, folder.string() + " is not a folder");
  if (!fs::is_regular_file(folder / "cg.txt", error)) {
    return Failed(verb, folder.string() +
                            " has no cg.txt; give the folder that holds cg.txt and the artwork");
  }
  std::vector<std::string> names;
  if (!CollectFiles(folder, &names, &why)) return Failed(verb, why);

  std::vector<ZipItem> items;
  for (const std::string& name : names) {
    ZipItem item;
    item.name = kItemPrefix + name;
    if (item.name.size() >= PackageReader::kMaxItemName) {
      return Failed(verb, item.name + ": the name has " + std::to_string(item.name.size()) +
                              " bytes; the launcher finds names of at most " +
                              std::to_string(PackageReader::kMaxItemName - 1));
    }
    if (!ReadRegularFile((folder / name).string(), kMaxToolInputBytes, &item.data, &why)) {
      return Failed(verb, why);
    }
    // A PNG is compressed already: deflating it again gains about nothing,
    // and stored, the launcher reads it without inflating it first.
    item.deflate = !IsPngData(item.data);
    items.push_back(std::move(item));
  }
  std::string zip;
  if (!MakeZip(items, &zip, &why)) return Failed(verb, why);

  // The package is checked as the launcher will read it before anything is
  // written, so that a broken launcher does not reach players by accident.
  const std::string whole = exe + zip;
  size_t problems = 0;
  {
    PackageReader reader;
    Failure failure;
    if (!reader.OpenMemory(AsBytes(whole), out, &failure)) return Failed(verb, failure.detail);
    const std::vector<CheckFinding> findings = CheckPackage(&reader);
    PrintFindings(findings);
    problems = CountProblems(findings);
  }
  const std::string counted =
      std::to_string(problems) + (problems == 1 ? " problem" : " problems") + " (above)";
  if (problems > 0 && !args.flags.count("--force")) {
    return Failed(verb, counted + "; " + out +
                            " is not written: fix them, or give --force to write it anyway");
  }
  if (!WritePackageFile(exePath, zip, out, &why)) return Failed(verb, why);
  if (problems > 0) {
    std::fprintf(stderr, "launcher-pack build: %s written with %s, as --force asks\n",
                 out.c_str(), counted.c_str());
  }
  std::printf("%s: %zu items, %zu bytes of archive appended at offset %zu\n", out.c_str(),
              items.size(), zip.size(), exe.size());
  return kExitOk;
}

bool OpenPackage(const char* verb, const std::string& path, PackageReader* reader, int* status) {
  Failure failure;
  if (reader->Open(path, &failure)) return true;
  *status = Failed(verb, failure.detail.empty() ? failure.message : failure.detail);
  return false;
}

int RunList(int argc, char** argv) {
  const char* verb = "list";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 1) return UsageError(verb, "needs PACKAGE");
  PackageReader reader;
  int status = kExitOk;
  if (!OpenPackage(verb, args.positional[0], &reader, &status)) return status;
  for (const std::string& name : reader.ListItems()) {
    PackageItem item;
    // Items the launcher cannot find (over-long names, absurd sizes) show "-".
    if (reader.FindItem(name, &item)) {
      std::printf("%10" PRIu64 "  %s\n", item.size, name.c_str());
    } else {
      std::printf("%10s  %s\n", "-", name.c_str());
    }
  }
  return kExitOk;
}

// Whether extracting `name` stays inside the target folder.
bool IsSafeItemName(const std::string& name, std::string* why) {
  if (name.empty()) {
    *why = "an item has an empty name";
    return false;
  }
  if (name.front() == '/') {
    *why = name + ": absolute item name";
    return false;
  }
  if (name.find('\\') != std::string::npos) {
    *why = name + ": item name with a backslash";
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (name.compare(start, slash - start, "..") == 0) {
      *why = name + ": item name climbs out of the folder with \"..\"";
      return false;
    }
    start = slash + 1;
  }
  return true;
}

int RunExtract(int argc, char** argv) {
  const char* verb = "extract";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 2) return UsageError(verb, "needs PACKAGE and DIR");
  PackageReader reader;
  int status = kExitOk;
  if (!OpenPackage(verb, args.positional[0], &reader, &status)) return status;
  const fs::path folder = args.positional[1];

  // Every name is checked before anything is written, so a hostile package
  // leaves nothing behind.
  const std::vector<std::string> names = reader.ListItems();
  for (const std::string& name : names) {
    if (!IsSafeItemName(name, &why)) return Failed(verb, "refused: " + why);
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Failed(verb, "cannot create " + folder.string() + ": " + error.message());

  size_t files = 0;
  for (const std::string& name : names) {
    const fs::path target = folder / name;
    if (name.back() == '/') {
      fs::create_directories(target, error);
      if (error) return Failed(verb, "cannot create " + target.string() + ": " + error.message());
      continue;
    }
    PackageItem item;
    if (!reader.FindItem(name, &item)) return Failed(verb, name + ": cannot be read");
    std::string bytes(static_cast<size_t>(item.size), '\0');
    if (!reader.ExtractItem(item, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size())) {
      return Failed(verb, name + ": damaged item (it does not inflate or fails its CRC)");
    }
    fs::create_directories(target.parent_path(), error);
    if (error) {
      return Failed(verb, "cannot create " + target.parent_path().string() + ": " +
                              error.message());
    }
    if (!WriteFileAtomically(target.string(), bytes, 0644, &why)) return Failed(verb, why);
    ++files;
  }
  std::printf("%zu items extracted into %s\n", files, folder.string().c_str());
  return kExitOk;
}

}  // namespace

extern const Verb kBuildVerb = {
    "build", "make a package: the launcher executable with a configuration folder appended",
    "Usage: launcher-pack build EXE CONFIG_DIR -o OUT [--force]\n"
    "\n"
    "Writes OUT: a copy of the launcher executable EXE followed by a ZIP archive of\n"
    "every file under CONFIG_DIR, stored as \"config/<path relative to CONFIG_DIR>\"\n"
    "(deflated; PNG files stored as they are). CONFIG_DIR holds cg.txt and the PNG artwork (main1.png, style.png,\n"
    "logo.png, N_n.png and N_d.png for the launcher's buttons). OUT is executable and\n"
    "appears whole or not at all.\n"
    "\n"
    "The package is checked first, as `launcher-pack check` does, and its findings\n"
    "are printed. When it has problems, OUT is not written (exit status 1) unless\n"
    "--force is given; notes alone never stop it.\n"
    "\n"
    "A symbolic link is stored under its own name with the content it points at;\n"
    "linked folders are followed, and a link back to a folder that contains it is\n"
    "refused.\n"
    "\n"
    "EXE must be the bare launcher: an executable that already has a package (or\n"
    "other data) appended is refused.\n"
    "\n"
    "  -o, --output OUT   the package to write\n"
    "  --force            write OUT even when the check finds problems\n",
    RunBuild};

extern const Verb kListVerb = {
    "list", "list the items of a package with their sizes",
    "Usage: launcher-pack list PACKAGE\n"
    "\n"
    "Prints one line per item of PACKAGE's archive: its uncompressed size in bytes\n"
    "and its name, in the archive's order. Items the launcher could never read\n"
    "(names of 256 bytes or more) show \"-\" as size.\n",
    RunList};

extern const Verb kExtractVerb = {
    "extract", "copy the items of a package into a folder",
    "Usage: launcher-pack extract PACKAGE DIR\n"
    "\n"
    "Writes every item of PACKAGE's archive under DIR (created when missing), keeping\n"
    "the item names as relative paths (config/cg.txt becomes DIR/config/cg.txt).\n"
    "A package with an item name that would land outside DIR (absolute, with \"..\"\n"
    "or with backslashes) is refused before anything is written.\n",
    RunExtract};
