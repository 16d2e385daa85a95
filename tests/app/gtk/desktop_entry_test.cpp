/*
 * Checks the handling of desktop entries, from the quoting of one path up to a start of the real
 * launcher. The first tests write an Exec value and read it back, both with the project's own
 * reader and with GLib, so a mistake shared by writer and reader still shows. Later ones plant
 * entries in temporary folders and check which of them count as a match and what gets written
 * beside them. The last ones depend on environment variables and the working directory, which
 * belong to the whole process; the two scoped helpers put these back when they go out of scope.
 */
#include "app/desktop_entry.h"

#include <dirent.h>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "package/files.h"
#include "support/run_process.h"
#include "support/test_package.h"

namespace {

// Paths a user or a file manager can produce, each a trap for some quoting.
const char* const kNastyPaths[] = {
    "/opt/game/launcher",
    "/home/u/My Games/launcher bin",
    "/tmp/a\"quote\"/it's",
    "/tmp/back\\slash\\\\two/x",
    "/tmp/$HOME/`id`/$(id)",
    "/tmp/100%/%f %U %%/x",
    "/tmp/semi;colon&amp|pipe<lt>gt*star?q#hash(paren)~tilde",
    "/tmp/new\nline\ttab\rcr",
    " /tmp/leading space",
    "/tmp/\xe6\xb8\xb8\xe6\x88\x8f/\xe5\x90\xaf\xe5\x8a\xa8\xe5\x99\xa8",  // UTF-8 Chinese
    "/tmp/\xd3\xce\xcf\xb7/gbk",                                          // GBK bytes
    "/tmp/=equals/[group]/x",
};



// The Exec value goes in as it stands, so the caller supplies any quoting; that lets a test plant
// malformed values too.
std::string EntryText(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec + "\n";
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope, which is not the same as setting it to an
  // empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied at once, because the pointer from getenv may no longer hold it after
    // setenv or unsetenv.
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Nested objects for the same name unwind in reverse order, so the outer value comes back first
  // and the original last.
  ~ScopedEnv() {
    if (hadOld_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_, old_;
  // Tells a variable that was set but empty from one that was not set, which old_ alone cannot do.
  bool hadOld_ = false;
};

// Moves the whole process into a folder for the life of the object. Declare it after the TempDir
// it enters, so that the process has left the folder by the time the TempDir is destroyed.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path) {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// Names come in the order readdir gives them, unsorted; the entry limit test relies on that. A
// folder that cannot be opened gives an empty list, just like an empty folder.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  // A null listing makes the condition null at once, so readdir is not called on a folder that
  // failed to open.
  while (const dirent* entry = listing ? readdir(listing) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (listing) closedir(listing);
  return names;
}

TEST(DesktopEntry, ExecQuotingRoundTripsEveryPath) {
  for (const char* path : kNastyPaths) {
    SCOPED_TRACE(testing::PrintToString(std::string(path)));
    const std::string quoted = QuoteExecArgument(path);
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << "a raw line break would end the key";
    std::string back;
    ASSERT_TRUE(FirstExecArgument(quoted, &back));
    EXPECT_EQ(back, path);
    // What follows the closing quote must not leak into the target, not even a field code such as
    // %U.
    ASSERT_TRUE(FirstExecArgument(quoted + " --flag %U", &back));
    EXPECT_EQ(back, path);
  }
}

TEST(DesktopEntry, GlibReadsTheWrittenExecAsTheSamePath) {
  // What a GLib-based desktop does with the entry: key-file string, shell
  // word splitting, then %% back to %. GLib refuses values that are not
  // UTF-8, so the GBK path is left out here.
  TempDir dir;
  for (const char* path : kNastyPaths) {
    // The filter goes by the letters "gbk" in the path itself, so a new path that is not UTF-8
    // needs them too.
    if (std::string(path).find("gbk") != std::string::npos) continue;
    SCOPED_TRACE(testing::PrintToString(std::string(path)));
    const std::string entry = dir.File("entry.desktop");
    // The same entry file is used in each round, so from the second path on this also replaces an
    // existing entry.
    ASSERT_TRUE(CreateShortcut(path, entry));
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    // Undoes the key file's own escapes, the outer layer; the shell quoting inside is still there
    // for g_shell_parse_argv to remove.
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    ASSERT_NE(exec, nullptr);
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
    std::string first = argv[0], expanded;
    // Copies one character at a time and, after a "%" followed by another, skips the second:
    // "100%%/%%f" becomes "100%/%f", and "%%%%" becomes "%%". A lone "%" stays, so a missing
    // escape can show up as a difference.
    for (size_t i = 0; i < first.size(); ++i) {
      expanded += first[i];
      if (first[i] == '%' && i + 1 < first.size() && first[i + 1] == '%') ++i;
    }
    EXPECT_EQ(expanded, path);
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(file);
  }
}

TEST(DesktopEntry, GlibLaunchesTheTargetAtANastyPath) {
  // No "%" here: GLib checks that the target exists before expanding "%%"
  // to "%", so it refuses any entry whose target holds one (other desktops
  // follow the rules and run it).
  TempDir dir;
  // The name puts a space, both kinds of quotes, "$", a backtick, a backslash, ";" and "&" into
  // the path that has to survive the launch.
  const std::string folder = dir.File("a \"b\" $c `d` 'e' \\f;g&h");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string script = folder + "/run me.sh";
  const std::string mark = dir.File("ran");
  std::string why;
  // The script needs its execute bit to be run directly. Its mark lies outside the awkward folder,
  // so plain single quotes are enough for the redirection.
  ASSERT_TRUE(WriteFileAtomically(script, "#!/bin/sh\necho ran > '" + mark + "'\n", 0755, &why))
      << why;
  const std::string entry = dir.File("run me.desktop");
  ASSERT_TRUE(CreateShortcut(script, entry));

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  ASSERT_NE(info, nullptr);
  GError* error = nullptr;
  EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
      << (error ? error->message : "");
  g_clear_error(&error);
  g_object_unref(info);
  struct stat st {};
  // The launch does not wait for the script to finish, so its mark is polled for: 100 rounds of 50
  // ms, about five seconds at most.
  for (int i = 0; i < 100 && stat(mark.c_str(), &st) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(stat(mark.c_str(), &st), 0) << "the entry did not run " << script;
}

TEST(DesktopEntry, CreatedEntryIsAnExecutableApplicationNamedAfterTheTarget) {
  TempDir dir;
  const std::string entry = dir.File("Launcher.desktop");
  // The name loses its ".bin" suffix, and without an icon argument no Icon line may appear, since
  // the whole text is compared.
  ASSERT_TRUE(CreateShortcut("/opt/game/Launcher.bin", entry));
  EXPECT_EQ(ReadText(entry),
            "[Desktop Entry]\nType=Application\nName=Launcher\nExec=\"/opt/game/Launcher.bin\"\n");
  struct stat st {};
  ASSERT_EQ(stat(entry.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(ListFolder(dir.Path()).size(), 1u) << "no temporary file is left behind";

  // Writes over the first entry. The four GBK bytes of the name must come out as six UTF-8 bytes.
  ASSERT_TRUE(CreateShortcut("/opt/\xd3\xce\xcf\xb7.bin", entry, "/opt/icon.png"));
  const std::string text = ReadText(entry);
  EXPECT_NE(text.find("Name=\xe6\xb8\xb8\xe6\x88\x8f\n"), std::string::npos) << "GBK name shown as UTF-8";
  EXPECT_NE(text.find("Icon=/opt/icon.png\n"), std::string::npos);
}

TEST(DesktopEntry, NeverWritesThroughAPlantedLink) {
  // The first two names are places where a writer might put its temporary file; the third is the
  // entry itself.
  for (const char* planted :
       {"launcher.desktop.part", "launcher.desktop.tmp", "launcher.desktop"}) {
    SCOPED_TRACE(planted);
    TempDir folder, elsewhere;
    const std::string victim = elsewhere.File("victim");
    // Content and mode are both known beforehand, so either a write or a chmod that follows the
    // link is noticed.
    WriteText(victim, "secret", 0644);
    ASSERT_EQ(symlink(victim.c_str(), folder.File(planted).c_str()), 0);
    EnsureDesktopShortcut(folder.Path(), "/opt/game/launcher");
    EXPECT_EQ(ReadText(victim), "secret");
    struct stat st {};
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the victim is not made executable";
    const std::string entry = folder.File("launcher.desktop");
    // lstat looks at the entry itself. With stat, a link left in place would pass as the regular
    // file it points to.
    ASSERT_EQ(lstat(entry.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the entry is a file of its own";
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    std::string target;
    ASSERT_TRUE(GetShortcutTarget(entry, &target));
    EXPECT_EQ(target, "/opt/game/launcher");
  }
}

TEST(DesktopEntry, TargetIsTheFirstWordOfExecInTheMainGroup) {
  TempDir dir;
  const std::string exe = "/opt/My Game/launcher";
  const struct {
    const char* name;
    std::string text;
    bool found;
  } cases[] = {
      {"exact, quoted", EntryText("\"/opt/My Game/launcher\""), true},
      {"arguments after the target", EntryText("\"/opt/My Game/launcher\" /autorun %U"), true},
      {"spaces around =", "[Desktop Entry]\nExec = \"/opt/My Game/launcher\"\n", true},
      {"escaped space, unquoted", EntryText("/opt/My\\sGame/launcher"), false},
      {"letter case differs", EntryText("\"/opt/my game/launcher\""), false},
      {"trailing slash differs", EntryText("\"/opt/My Game/launcher/\""), false},
      {"only in an action group",
       "[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=\"/opt/My Game/launcher\"\n", false},
      {"localized key only", "[Desktop Entry]\nExec[de]=\"/opt/My Game/launcher\"\n", false},
      {"commented out", "[Desktop Entry]\n#Exec=\"/opt/My Game/launcher\"\n", false},
      {"unterminated quote", EntryText("\"/opt/My Game/launcher"), false},
      {"CRLF lines", "[Desktop Entry]\r\nExec=\"/opt/My Game/launcher\"\r\n", true},
  };
  // The path is compared exactly, after decoding. In the unquoted case "\s" decodes to a space, so
  // the first word is only "/opt/My" and does not match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps a matching entry from answering for the next one.
    TempDir folder;
    WriteText(folder.File("a.desktop"), c.text);
    EXPECT_EQ(FindShortcutTo(exe, folder.Path()), c.found);
  }
}

TEST(DesktopEntry, OnlyDesktopFilesAreLookedAt) {
  TempDir folder;
  const std::string exe = "/opt/game/launcher";
  WriteText(folder.File("a.txt"), EntryText(exe));
  // The suffix is matched by letter case as well, so this file does not count although its content
  // would match.
  WriteText(folder.File("a.DESKTOP"), EntryText(exe));
  ASSERT_EQ(mkdir(folder.File("dir.desktop").c_str(), 0755), 0);
  // Opening a pipe for reading normally waits for a writer, and here there is none: a search that
  // did so would hang the test.
  ASSERT_EQ(mkfifo(folder.File("fifo.desktop").c_str(), 0644), 0) << "must not block on a pipe";
  EXPECT_FALSE(FindShortcutTo(exe, folder.Path()));
  EXPECT_FALSE(FindShortcutTo(exe, folder.File("missing")));
  EXPECT_FALSE(FindShortcutTo("", folder.Path()));
  // The same text under a proper name is found, which shows that the refusals above came from the
  // names and file kinds, not from the content.
  WriteText(folder.File("b.desktop"), EntryText(exe));
  EXPECT_TRUE(FindShortcutTo(exe, folder.Path()));
}

TEST(DesktopEntry, AtMost1001EntriesAreLookedAt) {
  TempDir folder;
  const std::string exe = "/opt/game/launcher";
  // Mode "w" truncates the existing file instead of replacing it, so its place in the folder
  // listing stays. A failed ASSERT in here leaves only the lambda, not the test.
  auto write = [&](const std::string& name, const std::string& exec) {
    FILE* file = std::fopen(folder.File(name).c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(EntryText(exec).c_str(), file);
    std::fclose(file);
  };
  // One entry more than the limit, so that exactly one falls outside it.
  for (int i = 0; i < 1002; ++i) write("e" + std::to_string(i) + ".desktop", "/other");
  write("not-an-entry.txt", "x");
  // The file system's own order decides; rewriting a file keeps its place.
  std::vector<std::string> order;
  for (const std::string& name : ListFolder(folder.Path())) {
    // The suffix has 8 characters; the size check comes first so that the subtraction cannot wrap
    // round for a shorter name.
    if (name.size() > 8 && name.substr(name.size() - 8) == ".desktop") order.push_back(name);
  }
  ASSERT_EQ(order.size(), 1002u);
  // Index 1001 is the 1002nd entry, the first one beyond the limit.
  write(order[1001], exe);
  EXPECT_FALSE(FindShortcutTo(exe, folder.Path())) << "the 1002nd entry is not looked at";
  // The late entry is made harmless again, so the match below can come only from index 1000.
  write(order[1001], "/other");
  write(order[1000], exe);
  EXPECT_TRUE(FindShortcutTo(exe, folder.Path())) << "the 1001st entry is";
}

TEST(DesktopEntry, NormalisedPathResolvesRelativeParts) {
  TempDir dir;
  ScopedCwd cwd(dir.Path());
  char buffer[4096];
  // Asked for after the change of folder, because getcwd may spell the path differently from
  // dir.Path() when a symbolic link is part of it.
  const std::string here = getcwd(buffer, sizeof buffer);
  const struct {
    std::string in, out;
  } cases[] = {
      {"/opt/game/launcher", "/opt/game/launcher"},
      {"/opt//game/./bin/../launcher", "/opt/game/launcher"},
      {"/../opt/launcher", "/opt/launcher"},
      {"launcher", here + "/launcher"},
      {"./x/../launcher", here + "/launcher"},
      {"/opt/game/", "/opt/game"},
  };
  // In the second case the empty part and "." drop out and ".." cancels "bin"; in the third, ".."
  // at the root has nothing to cancel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalisedPath(c.in), c.out);
  }
}

TEST(DesktopEntry, EnsureCreatesOnceAndNeverRewritesAMatch) {
  TempDir folder;
  // The "/./" is there on purpose: the entry stores the normalised path, so later calls match only
  // if they normalise this one before comparing.
  const std::string exe = "/opt/My Game/./Launcher.bin";
  EnsureDesktopShortcut(folder.Path(), exe);
  const std::string entry = folder.File("Launcher.desktop");
  std::string target;
  ASSERT_TRUE(GetShortcutTarget(entry, &target));
  EXPECT_EQ(target, "/opt/My Game/Launcher.bin");

  // The user's own changes to a matching entry stay.
  const std::string edited = ReadText(entry) + "Comment=mine\n";
  WriteText(entry, edited);
  EnsureDesktopShortcut(folder.Path(), exe);
  EXPECT_EQ(ReadText(entry), edited);
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);

  // A matching entry under another name is enough.
  TempDir other;
  // Arguments after the target do not make it a different target.
  WriteText(other.File("mine.desktop"), EntryText("\"/opt/My Game/Launcher.bin\" -tip"));
  EnsureDesktopShortcut(other.Path(), exe);
  EXPECT_EQ(ListFolder(other.Path()), std::vector<std::string>{"mine.desktop"});
}

TEST(DesktopEntry, EnsureWritesBesideEntriesThatPointElsewhere) {
  TempDir folder;
  // Letter case counts; an entry of the same name pointing elsewhere (the
  // executable was moved) is replaced.
  WriteText(folder.File("upper.desktop"), EntryText("/OPT/GAME/LAUNCHER"));
  WriteText(folder.File("launcher.desktop"), EntryText("/old/place/launcher"));
  // Neither planted entry matches, so a new one is written under the executable's name, which
  // takes the place of the old launcher.desktop and leaves upper.desktop alone.
  EnsureDesktopShortcut(folder.Path(), "/opt/game/launcher");
  std::string target;
  ASSERT_TRUE(GetShortcutTarget(folder.File("launcher.desktop"), &target));
  EXPECT_EQ(target, "/opt/game/launcher");
  ASSERT_TRUE(GetShortcutTarget(folder.File("upper.desktop"), &target));
  EXPECT_EQ(target, "/OPT/GAME/LAUNCHER");

  // A renamed executable gets an entry of its new name.
  EnsureDesktopShortcut(folder.Path(), "/opt/game/renamed");
  ASSERT_TRUE(GetShortcutTarget(folder.File("renamed.desktop"), &target));
  EXPECT_EQ(target, "/opt/game/renamed");
}

TEST(DesktopEntry, DesktopFolderComesFromTheEnvironmentOrUserDirs) {
  TempDir home;
  // HOME points into the temporary folder and XDG_CONFIG_HOME is unset, so the settings are read
  // from .config in there and not from the account running the test.
  ScopedEnv homeEnv("HOME", home.Path().c_str());
  ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
  const std::string userDirs = home.File(".config/user-dirs.dirs");
  ASSERT_EQ(mkdir(home.File(".config").c_str(), 0755), 0);
  const struct {
    const char* name;
    const char* environment;  // XDG_DESKTOP_DIR, or null
    const char* userDirsText;  // null: no file
    std::string expected;
  } cases[] = {
      {"environment wins", "/srv/desk", "XDG_DESKTOP_DIR=\"$HOME/Other\"\n", "/srv/desk"},
      {"relative environment ignored", "desk", nullptr, home.File("Desktop")},
      {"no file", nullptr, nullptr, home.File("Desktop")},
      {"$HOME form", nullptr, "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       home.File("Schreibtisch")},
      {"absolute form", nullptr, "XDG_DESKTOP_DIR=\"/data/\\\"desk\\\"\"\n", "/data/\"desk\""},
      {"last assignment wins", nullptr,
       "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", home.File("B")},
      {"other keys only", nullptr, "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home.File("Desktop")},
      {"unsupported form", nullptr, "XDG_DESKTOP_DIR=\"~/Desk\"\n", home.File("Desktop")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv desk("XDG_DESKTOP_DIR", c.environment);
    // Removes the file of the previous case, so that a case with null text really has none. In the
    // first round there is nothing to remove and the failure does not matter.
    unlink(userDirs.c_str());
    if (c.userDirsText) WriteText(userDirs, c.userDirsText);
    // The Desktop folder expected as the fallback does not exist here: the answer is a path, not a
    // promise that the folder is there.
    EXPECT_EQ(UserDesktopFolder(), c.expected);
  }
}

TEST(DesktopEntry, StartupStepSkipsMissingFolderAndTheCurrentDirectory) {
  TempDir dir;
  const std::string desk = dir.File("Desk");
  ScopedEnv env("XDG_DESKTOP_DIR", desk.c_str());
  const std::string exe = "/opt/game/launcher";

  // The variable already names the folder, but nothing has made it yet.
  EnsureDesktopEntry(exe);
  struct stat st {};
  EXPECT_NE(stat(desk.c_str(), &st), 0) << "the desktop folder is never created";

  ASSERT_EQ(mkdir(desk.c_str(), 0755), 0);
  {
    // Lasts to the end of the block. The call after it runs with the same folder and executable
    // from another directory, and there the entry is written.
    ScopedCwd cwd(desk);
    EnsureDesktopEntry(exe);
    EXPECT_TRUE(ListFolder(desk).empty());
    // The same folder spelled with a trailing slash is still the same.
    ScopedEnv slash("XDG_DESKTOP_DIR", (desk + "/").c_str());
    EnsureDesktopEntry(exe);
    EXPECT_TRUE(ListFolder(desk).empty());
  }
  EnsureDesktopEntry(exe);
  EXPECT_EQ(ListFolder(desk), std::vector<std::string>{"launcher.desktop"});
}

TEST(DesktopEntry, LauncherCreatesItsEntryOnceAndFindsItNextTime) {
  TempDir dir;
  const std::string desk = dir.File("Desk");
  ASSERT_EQ(mkdir(desk.c_str(), 0755), 0);
  // The executable's name holds a space, so the entry must quote its target correctly for the
  // comparison below to hold.
  const std::string exe = BuildPackageOn(LAUNCHER_PATH, dir,
                                         {{"config/cg.txt", MinimalConfigText()},
                                          {"config/main1.png", MakeTestPng(16, 16, true)}},
                                         "", "My Launcher.bin");
  // Without a display the launcher stops after start-up; the entry is made
  // before the windows.
  const std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DESKTOP_DIR=" + desk};
  // The exit status is not checked, since a start without a display is expected to fail.
  RunProcess({exe}, env);
  const std::string entry = desk + "/My Launcher.desktop";
  std::string target;
  ASSERT_TRUE(GetShortcutTarget(entry, &target)) << "no entry written";
  EXPECT_EQ(target, exe);

  // The added line marks the file: if the second start wrote the entry anew, the line would be
  // gone.
  const std::string edited = ReadText(entry) + "Comment=kept\n";
  WriteText(entry, edited);
  RunProcess({exe}, env);
  EXPECT_EQ(ReadText(entry), edited);
  EXPECT_EQ(ListFolder(desk).size(), 1u);
}

}  // namespace
