/*
 * Finds the launcher's data and cache folders, and makes folders and files that are open only to
 * the player's account and the system. Both makers take the same steps: read the account from the
 * process token, build an access list for it, create or open the object, then check and secure it
 * through the open handle. Account and PrivateAccess own the buffers that the SIDs, the list and
 * the descriptor point into, so they must outlive the calls that use them. A failure in either
 * maker ends the work and puts its reason into `why`, if given.
 */
#include "browser/launcher_folders.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "package/win32/wide_text.h"

namespace {

// Returns false so that a caller can record the reason and leave in one statement.
bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the folders of an absolute path begin: after "X:\" or after the
// server and share of "\\server\share\"; 0 when the path is not absolute.
size_t RootLength(const std::string& path) {
  // "C:\data" gives 3. "C:data" gives 0, as it depends on the drive's current folder.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t parts = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      // In "\\srv\pub\x" the separators at 5 and 9 are counted, so the root is 10 long. A share
      // with no separator after it gives 0.
      if (IsSeparator(path[i]) && ++parts == 2) return i + 1;
    }
  }
  return 0;
}

// The player's account (the token's user) and the owner its new files get
// (an elevated administrator's files belong to the Administrators group).
struct Account {
  // The SIDs handed out below point into these buffers, so they are valid only once CurrentAccount
  // has filled them and until the buffers change.
  std::vector<BYTE> user, owner;
  PSID User() { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }
  PSID Owner() { return reinterpret_cast<TOKEN_OWNER*>(owner.data())->Owner; }
};

bool TokenPart(HANDLE token, TOKEN_INFORMATION_CLASS part, std::vector<BYTE>* bytes) {
  DWORD size = 0;
  // Without a buffer the call only reports the size needed, which varies with the length of the
  // SID.
  GetTokenInformation(token, part, nullptr, 0, &size);
  if (size == 0) return false;
  bytes->resize(size);
  return GetTokenInformation(token, part, bytes->data(), size, &size);
}

bool CurrentAccount(Account* account, std::string* why) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return Fail(why, "cannot tell who runs the launcher: " + SystemErrorText(GetLastError()));
  }
  const bool ok = TokenPart(token, TokenUser, &account->user) &&
                  TokenPart(token, TokenOwner, &account->owner);
  // Kept before CloseHandle, which may replace the thread's last error.
  const DWORD error = GetLastError();
  CloseHandle(token);
  return ok || Fail(why, "cannot tell who runs the launcher: " + SystemErrorText(error));
}

// An access list that lets the player's account and the system (whose
// services, backup among them, act for the player) do everything, and
// nobody else anything. For a folder, what is made inside inherits it.
class PrivateAccess {
 public:
  bool Make(Account* account, bool folder, std::string* why) {
    DWORD systemSize = SECURITY_MAX_SID_SIZE;
    system_.resize(systemSize);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system_.data(), &systemSize)) {
      return Fail(why, "cannot name the system's account: " + SystemErrorText(GetLastError()));
    }
    const PSID sids[] = {account->User(), system_.data()};
    DWORD size = sizeof(ACL);
    // ACCESS_ALLOWED_ACE already includes the first four bytes of its SID, so each entry is
    // counted slightly too large; the list can have room to spare but cannot run short.
    for (PSID sid : sids) size += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(size);
    ACL* acl = reinterpret_cast<ACL*>(acl_.data());
    const DWORD inherit = folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    if (!InitializeAcl(acl, size, ACL_REVISION)) return Failed(why);
    for (PSID sid : sids) {
      if (!AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, sid)) {
        return Failed(why);
      }
    }
    // SE_DACL_PROTECTED keeps the parent folder's inheritable entries out. Without it, accounts
    // allowed on the parent could gain access here too.
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return Failed(why);
    }
    // attributes_ points to descriptor_, which points into acl_, so a PrivateAccess must not be
    // copied or moved once it is made.
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return true;
  }

  ACL* Acl() { return reinterpret_cast<ACL*>(acl_.data()); }
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  static bool Failed(std::string* why) {
    return Fail(why, "cannot make a private access list: " + SystemErrorText(GetLastError()));
  }

  std::vector<BYTE> system_, acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() { CloseHandle(handle); }
};

// Checks what `file` (opened without following a link) is, that it belongs
// to the player, and gives it the private access list. What is checked is
// what is changed: all through the one handle.
bool MakeOpenPrivate(HANDLE file, const std::string& path, bool folder, Account* account,
                     PrivateAccess* access, std::string* why) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    return Fail(why, "cannot examine " + path + ": " + SystemErrorText(GetLastError()));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Fail(why, path + " is a symbolic link or a junction");
  }
  const bool isFolder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  if (folder && !isFolder) return Fail(why, path + " is not a folder");
  // The type check turns away what a path can open besides a disk file, such as a pipe or a
  // device.
  if (!folder && (isFolder || GetFileType(file) != FILE_TYPE_DISK)) {
    return Fail(why, path + " is not a regular file");
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                     nullptr, nullptr, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    return Fail(why, "cannot examine " + path + ": " + SystemErrorText(read));
  }
  // `owner` points into `descriptor`, so it has to be compared before LocalFree.
  const bool own = owner && (EqualSid(owner, account->User()) || EqualSid(owner, account->Owner()));
  LocalFree(descriptor);
  if (!own) return Fail(why, path + " belongs to another user");
  // Replaces the whole list and drops inherited entries, which also closes an object that existed
  // before with wider access.
  const DWORD set = SetSecurityInfo(file, SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, access->Acl(), nullptr);
  if (set != ERROR_SUCCESS) {
    return Fail(why, "cannot make " + path + " private: " + SystemErrorText(set));
  }
  return true;
}

}  // namespace

// Only builds the paths and creates nothing. When the system names no local data folder, both
// members keep their initial values.
LauncherFolders SystemLauncherFolders(const std::string& name) {
  LauncherFolders folders;
  wchar_t* local = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local) == S_OK &&
      local && *local) {
    folders.data = Utf8FromWide(local) + "\\" + name;
    folders.cache = folders.data + "\\Cache";
  }
  // The buffer is the caller's to free even after a failed call, and CoTaskMemFree accepts null.
  CoTaskMemFree(local);
  return folders;
}

bool MakePrivateFolder(const std::string& path, std::string* why) {
  const size_t root = RootLength(path);
  if (root == 0) return Fail(why, "not an absolute folder: " + path);
  Account account;
  PrivateAccess access;
  if (!CurrentAccount(&account, why) || !access.Make(&account, true, why)) return false;
  // The parents take what their own parents hand down; the folder itself is
  // private from its first moment.
  for (size_t at = root; at <= path.size(); ++at) {
    // Each stop is the end of one part: "C:\a\b" stops at 4 for "C:\a" and at 6 for "C:\a\b".
    if (at < path.size() && !IsSeparator(path[at])) continue;
    // Trailing separators count as the end, so for "C:\a\" the private attributes already go to
    // "C:\a".
    const bool last = at == path.size() || path.find_first_not_of("\\/", at) == std::string::npos;
    const std::string part = path.substr(0, at);
    // The root itself is not created, so a part that is no longer than it is skipped.
    if (part.size() > root &&
        !CreateDirectoryW(WideFromUtf8(part).c_str(), last ? access.Attributes() : nullptr)) {
      const DWORD error = GetLastError();
      // A file of the same name gives this error too; for the last part, the folder check in
      // MakeOpenPrivate catches that.
      if (error != ERROR_ALREADY_EXISTS) {
        return Fail(why, "cannot create " + part + ": " + SystemErrorText(error));
      }
    }
    if (last) break;
  }
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. READ_CONTROL is needed to
  // read the owner and WRITE_DAC to set the access list.
  HANDLE folder = CreateFileW(WideFromUtf8(path).c_str(), READ_CONTROL | WRITE_DAC |
                                  FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    return Fail(why, "cannot open " + path + ": " + SystemErrorText(GetLastError()));
  }
  HandleCloser closer{folder};
  return MakeOpenPrivate(folder, path, true, &account, &access, why);
}

// The security attributes count only for a newly created file; an existing one keeps its contents,
// and its old access list until MakeOpenPrivate replaces it. The parent folder must already exist
// for a file to be created.
bool MakePrivateFile(const std::string& path, WhenMissing missing, std::string* why) {
  Account account;
  PrivateAccess access;
  if (!CurrentAccount(&account, why) || !access.Make(&account, false, why)) return false;
  // A link or a junction is opened as itself, never followed; a new file is
  // private from its first moment.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), READ_CONTROL | WRITE_DAC |
                                FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            access.Attributes(),
                            missing == WhenMissing::kCreate ? OPEN_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // With kLeave there is nothing to protect when the file or its folder is missing, so that is a
    // success.
    if (missing == WhenMissing::kLeave &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      return true;
    }
    return Fail(why, "cannot open " + path + ": " + SystemErrorText(error));
  }
  HandleCloser closer{file};
  return MakeOpenPrivate(file, path, false, &account, &access, why);
}
