// The launcher's private folders and files on Windows: under the player's
// local application data, with an access list of the player and the system
// alone, under Windows or Wine.
#include "browser/launcher_folders.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "package/files.h"
#include "package/win32/wide_text.h"
#include "support/test_package.h"

namespace {

// Characters outside GBK (Hangul, an emoji beyond the BMP).
const char kOutsideGbk[] = "\xED\x95\x9C\xEA\xB8\x80-\xF0\x9F\x98\x80";

// The well-known SID of the Local System account, the same on every Windows machine, so it can be
// compared as text.
constexpr char kSystemSid[] = "S-1-5-18";

// The system allocates the text and the caller frees it with LocalFree. A SID that cannot be
// converted gives "?", which matches no expected entry.
std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "?";
  std::string result = Utf8FromWide(text);
  LocalFree(text);
  return result;
}

std::string UserSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // The buffer receives a TOKEN_USER followed by the SID it points to. A SID takes at most 68
  // bytes, so 256 are enough. The text has to be made before the vector goes.
  std::vector<BYTE> user(256);
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), user.size(), &size));
  CloseHandle(token);
  return SidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

// One entry of an access list, as text: "SID mask flags", with the
// inherited flag spelt out.
struct Access {
  // Set when the list is closed to entries inherited from the parent folder.
  bool isProtected = false;
  std::vector<std::string> entries;  // sorted
};

// Turns a file's or folder's access list into sorted text that can be compared with ==. A list
// that cannot be read fails the test and comes back empty and unprotected.
Access AccessOf(const std::string& path) {
  Access access;
  // Points into the descriptor, so only the descriptor is freed, and only after the loop has read
  // its entries.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(WideFromUtf8(path).c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot read the access list of " << path;
    return access;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  access.isProtected = control & SE_DACL_PROTECTED;
  // A null list means that access is not restricted at all. It leaves no entries here and so never
  // equals an expected list.
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* header = static_cast<ACE_HEADER*>(ace);
    // Other kinds of entry may be laid out differently, so they are not cast. The fixed text makes
    // any comparison with an expected list fail.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      access.entries.push_back("not an allowing entry");
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    const BYTE flags = header->AceFlags;
    // The SID lies inside the entry and begins at SidStart. Full access of the system that passes
    // on to files and subfolders reads "S-1-5-18 all files folders"; any mask other than exactly
    // full access reads "some".
    access.entries.push_back(
        SidText(&allowed->SidStart) + (allowed->Mask == FILE_ALL_ACCESS ? " all" : " some") +
        ((flags & OBJECT_INHERIT_ACE) ? " files" : "") +
        ((flags & CONTAINER_INHERIT_ACE) ? " folders" : "") +
        ((flags & INHERITED_ACE) ? " inherited" : ""));
  }
  std::sort(access.entries.begin(), access.entries.end());
  LocalFree(descriptor);
  return access;
}

// Where the user's entry sorts against the system's depends on the account's SID, so expected
// lists are sorted the same way as those read back.
std::vector<std::string> Sorted(std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A symbolic link at `link` to `target` (a folder when `folder`), or the
// reason this system gives none that stands for one planted on Windows.
bool MakeLink(const std::string& link, const std::string& target, bool folder,
              std::string* why) {
  // Windows tells links to folders from links to files, so the kind must fit the target. The
  // second flag lets an account without the link privilege try too, which works where developer
  // mode is on.
  if (!CreateSymbolicLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(target).c_str(),
                           (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    *why = "this system makes no symbolic links here: " + SystemErrorText(GetLastError());
    return false;
  }
  // Wine 8 stores the Windows path as a POSIX link's text, which leads
  // nowhere and does not show as a reparse point.
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(link).c_str());
  // The attributes are those of the link itself, not of its target, so a real link shows the
  // reparse flag here.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *why = "this system's symbolic links are not reparse points that lead to their target";
    return false;
  }
  return true;
}

// Whether this system keeps the access lists it is given (Wine keeps them
// only where its file system stores extended attributes).
bool KeepsAccessLists(const TempDir& dir, std::string* why) {
  // Finds out by trying: makes a folder private, reads its list back and looks for the protected
  // flag. The probe is removed either way, so a later call with the same folder starts afresh.
  const std::string probe = dir.File("probe");
  CreateDirectoryW(WideFromUtf8(probe).c_str(), nullptr);
  // The caller's text may still hold the reason of an earlier step, which must not end up in this
  // one.
  why->clear();
  const bool made = MakePrivateFolder(probe, why);
  const Access access = AccessOf(probe);
  RemoveDirectoryW(WideFromUtf8(probe).c_str());
  if (made && access.isProtected) return true;
  std::string entries;
  for (const std::string& entry : access.entries) entries += " [" + entry + "]";
  *why = "this system does not keep a folder's access list (" +
         (made ? "read back" + std::string(access.isProtected ? " protected" : "") + entries
               : *why) +
         ")";
  return false;
}

TEST(Win32LauncherFolders, NamedAfterTheExecutableUnderLocalApplicationData) {
  wchar_t* known = nullptr;
  // The expected paths are built from the system's own answer, since the folder differs between
  // users and can be moved. The caller frees the text with CoTaskMemFree.
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known), S_OK);
  const std::string local = Utf8FromWide(known);
  CoTaskMemFree(known);
  const struct {
    std::string baseName, folder;
  } cases[] = {
      {"MyGame", "MyGame"},
      {kOutsideGbk, kOutsideGbk},
      {"", "launcher"},
      {".", "launcher"},
      {"..", "launcher"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseName);
    // An empty name, "." and ".." give no folder of their own: local + "\\.." would be the parent
    // of the application data. They all fall back to "launcher".
    const LauncherFolders folders = LauncherFoldersFor(c.baseName);
    EXPECT_EQ(folders.data, local + "\\" + c.folder);
    EXPECT_EQ(folders.cache, local + "\\" + c.folder + "\\Cache");
  }
}

TEST(Win32LauncherFolders, NewAndOpenFoldersEndUpThePlayersAndTheSystemsAlone) {
  TempDir dir;
  std::string why;
  const std::string user = UserSid();
  // A private folder carries two entries of its own, and both pass on to files and subfolders. A
  // file made inside shows the same two as "inherited", without the passing-on flags, since a file
  // holds nothing.
  const std::vector<std::string> privateFolder =
      Sorted({user + " all files folders", std::string(kSystemSid) + " all files folders"});
  const std::vector<std::string> insidePrivate = Sorted(
      {user + " all inherited", std::string(kSystemSid) + " all inherited"});

  // Two parents are missing here, and one has a name outside GBK, so both the creation of parents
  // and the wide-character path are put to use.
  const std::string fresh = dir.File(std::string(kOutsideGbk) + "\\data\\MyGame");
  ASSERT_TRUE(MakePrivateFolder(fresh, &why)) << why;
  const std::string cache = fresh + "\\Cache";
  ASSERT_TRUE(MakePrivateFolder(cache, &why)) << why;
  // Made by an older launcher, or by hand: open to everyone who may log on.
  const std::string old = dir.File("old");
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(old).c_str(), nullptr));
  PSID users = nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // The two numbers after the authority make up the SID of the built-in Users group.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                       DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
  EXPLICIT_ACCESSW everyone{};
  everyone.grfAccessPermissions = GENERIC_ALL;
  everyone.grfAccessMode = SET_ACCESS;
  everyone.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  everyone.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  everyone.Trustee.ptstrName = static_cast<LPWSTR>(users);
  PACL open = nullptr;
  // With no old list to merge, the result holds this one entry. The system allocates it, hence
  // LocalFree below.
  ASSERT_EQ(SetEntriesInAclW(1, &everyone, nullptr, &open), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetNamedSecurityInfoW(WideFromUtf8(old).data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION, nullptr, nullptr, open, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The folder has its own copy of the list by now, so both can be freed before the folder is
  // narrowed.
  LocalFree(open);
  FreeSid(users);
  ASSERT_TRUE(MakePrivateFolder(old, &why)) << why;
  EXPECT_TRUE(MakePrivateFolder(fresh, &why)) << "an existing folder is fine: " << why;

  // The skip comes after the calls, so making and narrowing folders is tried on every system; only
  // reading the lists back needs one that keeps them.
  if (!KeepsAccessLists(dir, &why)) GTEST_SKIP() << why;
  for (const std::string& folder : {fresh, cache, old}) {
    SCOPED_TRACE(folder);
    const Access access = AccessOf(folder);
    EXPECT_TRUE(access.isProtected) << "nothing is inherited from above";
    // Equality also shows that the entry for the Users group is gone from "old", not just that the
    // two private ones were added.
    EXPECT_EQ(access.entries, privateFolder);
    // What the store writes there later takes the same list.
    const std::string file = folder + "\\cookies.txt";
    // The file gets no list of its own from this test: what is checked is that the folder's
    // entries reach it.
    ASSERT_TRUE(WriteFileAtomically(file, "x", 0600, &why)) << why;
    EXPECT_EQ(AccessOf(file).entries, insidePrivate);
  }
}

TEST(Win32LauncherFolders, RefusesAFileARelativePathAndSomeoneElsesFolder) {
  TempDir dir;
  std::string why;
  const std::string file = dir.File("file");
  WriteText(file, "x");
  EXPECT_FALSE(MakePrivateFolder(file, &why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
  // The reason differs from that for a file, so the test can tell which check refused the path.
  EXPECT_FALSE(MakePrivateFolder("relative\\folder", &why));
  EXPECT_NE(why.find("not an absolute folder"), std::string::npos) << why;
  // A link planted where the folder goes, leading to a folder of theirs.
  const std::string elsewhere = dir.File("elsewhere"), link = dir.File("link");
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(elsewhere).c_str(), nullptr));
  // Read before the call, because what a new folder inherits differs from system to system.
  const Access elsewhereBefore = AccessOf(elsewhere);
  // GTEST_SKIP leaves the test at once, so the reasons are collected first and the cases that can
  // run here are not lost.
  std::vector<std::string> untried;
  if (MakeLink(link, elsewhere, true, &why)) {
    EXPECT_FALSE(MakePrivateFolder(link, &why));
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    EXPECT_EQ(AccessOf(elsewhere).entries, elsewhereBefore.entries) << "its target left alone";
  } else {
    untried.push_back(why);
  }

  if (!KeepsAccessLists(dir, &why)) untried.push_back(why);
  // The case below compares access lists and needs a system that keeps them, so the test ends here
  // if any reason was noted.
  if (!untried.empty()) {
    std::string reasons;
    for (const std::string& reason : untried) reasons += (reasons.empty() ? "" : "; ") + reason;
    GTEST_SKIP() << "cases this system could not set up: " << reasons;
  }
  // A folder whose owner is a group of everyone who may log on.
  const std::string theirs = dir.File("theirs");
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(theirs).c_str(), nullptr));
  PSID users = nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                       DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users));
  // Changes the owner alone. Windows lets an ordinary account name only itself or certain of its
  // groups as owner, so a refusal here says nothing about the launcher and skips the rest.
  const DWORD given = SetNamedSecurityInfoW(WideFromUtf8(theirs).data(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION, users, nullptr, nullptr,
                                            nullptr);
  // Freed before the result is looked at, so the skip does not leak it.
  FreeSid(users);
  if (given != ERROR_SUCCESS) {
    GTEST_SKIP() << "this account cannot give a folder to another owner: "
                 << SystemErrorText(given);
  }
  const Access before = AccessOf(theirs);
  // The owner decides, not the access: the folder was made by this account a moment ago, yet it
  // must be refused once it belongs to the group.
  EXPECT_FALSE(MakePrivateFolder(theirs, &why));
  EXPECT_NE(why.find("another user"), std::string::npos) << why;
  EXPECT_EQ(AccessOf(theirs).entries, before.entries) << "left as it was";
}

TEST(Win32LauncherFolders, PrivateFilesAreMadeOrNarrowedButNeverAFolderOrALink) {
  TempDir dir;
  std::string why;
  const std::string user = UserSid();
  // No "files", "folders" or "inherited": a private file has its own list, unlike one that merely
  // lies in a private folder.
  const std::vector<std::string> privateFile =
      Sorted({user + " all", std::string(kSystemSid) + " all"});

  const std::string fresh = dir.File(std::string(kOutsideGbk) + ".sqlite");
  ASSERT_TRUE(MakePrivateFile(fresh, WhenMissing::kCreate, &why)) << why;
  EXPECT_EQ(ReadText(fresh), "");
  const std::string kept = dir.File("kept");
  WriteText(kept, "kept");
  // kLeave concerns missing files only; one that exists is still narrowed, as the list checked at
  // the end shows.
  ASSERT_TRUE(MakePrivateFile(kept, WhenMissing::kLeave, &why)) << why;
  EXPECT_EQ(ReadText(kept), "kept");
  const std::string absent = dir.File("absent-journal");
  EXPECT_TRUE(MakePrivateFile(absent, WhenMissing::kLeave, &why)) << why;
  // This value means that no attributes could be read, as for a name that does not exist.
  EXPECT_EQ(GetFileAttributesW(WideFromUtf8(absent).c_str()), INVALID_FILE_ATTRIBUTES)
      << "nothing made";
  const std::string folder = dir.File("folder");
  ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
  // kCreate does not help where a folder already has the name.
  EXPECT_FALSE(MakePrivateFile(folder, WhenMissing::kCreate, &why));
  const std::string target = dir.File("target"), link = dir.File("link");
  WriteText(target, "theirs");
  std::vector<std::string> untried;
  if (MakeLink(link, target, false, &why)) {
    EXPECT_FALSE(MakePrivateFile(link, WhenMissing::kCreate, &why));
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    // An open that followed the link and emptied the file would show here as lost text.
    EXPECT_EQ(ReadText(target), "theirs");
  } else {
    untried.push_back(why);
  }

  if (!KeepsAccessLists(dir, &why)) untried.push_back(why);
  // Contents and refusals have been checked by now on any system; only the lists below depend on
  // what it keeps.
  if (!untried.empty()) {
    std::string reasons;
    for (const std::string& reason : untried) reasons += (reasons.empty() ? "" : "; ") + reason;
    GTEST_SKIP() << "cases this system could not set up: " << reasons;
  }
  // One file was created and the other narrowed, and both must end with the same two entries.
  for (const std::string& file : {fresh, kept}) {
    SCOPED_TRACE(file);
    const Access access = AccessOf(file);
    EXPECT_TRUE(access.isProtected);
    EXPECT_EQ(access.entries, privateFile);
  }
}

}  // namespace
