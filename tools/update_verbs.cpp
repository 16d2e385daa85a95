// Verbs for signed updates: keygen, sign, release.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "package/files.h"
#include "package/package_reader.h"
#include "update/server_url.h"
#include "update/update_signature.h"
#include "verbs.h"

namespace fs = std::filesystem;

namespace {

// The secret key is the only secret of an update: it is made readable by its
// owner alone and never overwritten, since losing it strands every install
// that trusts only its public half.
bool WriteSecretKey(const std::string& path, const std::string& secretKey, std::string* why) {
  // lstat does not follow links, so even a dangling symbolic link counts as an existing file. This
  // early look gives a clear message; the commit below is what refuses a file created after it.
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    *why = path + " exists already; give a new file for the key";
    return false;
  }
  const std::string text = secretKey + "\n";
  // The mode is given at creation, before any byte of the key is written.
  std::unique_ptr<TemporaryFile> file = TemporaryFile::CreateBeside(path, 0600, why);
  // Placed without replacing, so that even a file that appeared meanwhile
  // is kept.
  return file && file->Write(text.data(), text.size(), why) && file->Sync(why) &&
         file->CommitAsNew(path, why);
}

// Signs `path` into `path`.sig with the secret key in `keyFile`, and checks
// the result under the key's public half.
bool SignInto(const std::string& keyFile, const std::string& path, std::string* publicKey,
              std::string* why) {
  std::string secretKey, signature;
  // The public key is derived from the secret one and handed back, so callers need not supply it.
  // The && and || chains matter here: `why` comes from the first step that failed, and no later
  // step runs.
  if (!ReadRegularFile(keyFile, kMaxSmallFileBytes, &secretKey, why) ||
      !PublicKeyOfSecret(secretKey, publicKey, why) ||
      !SignUpdateFile(path, secretKey, &signature, why)) {
    return false;
  }
  // The signature is checked before it is stored, with the key going through the same parser as a
  // configured updateKey. If the check fails, no signature file is written.
  std::vector<UpdatePublicKey> keys;
  if (!ParseUpdateKeys(*publicKey, &keys, why) ||
      !VerifyUpdateSignature(path, signature, keys, why)) {
    return false;
  }
  return WriteFileAtomically(path + ".sig", signature + "\n", 0644, why);
}

int RunKeygen(int argc, char** argv) {
  const char* verb = "keygen";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 1) return UsageError(verb, "needs KEYFILE");
  std::string publicKey, secretKey;
  // The generator returns no status; an empty public key is the sign of failure. It has to be
  // tested before the key file is written, or an empty key would take up the file name.
  GenerateUpdateKeyPair(&publicKey, &secretKey);
  if (publicKey.empty()) return Failed(verb, "the signature library cannot start");
  if (!WriteSecretKey(args.positional[0], secretKey, &why)) return Failed(verb, why);
  // The public key is printed once the secret key is safely on disk, and alone on stdout, so a
  // script can capture it; the advice goes to stderr.
  std::printf("%s\n", publicKey.c_str());
  std::fprintf(stderr,
               "launcher-pack keygen: secret key written to %s (keep it private); put the "
               "public key above in [global] updateKey\n",
               args.positional[0].c_str());
  return kExitOk;
}

int RunSign(int argc, char** argv) {
  const char* verb = "sign";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {"--key"}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 1) return UsageError(verb, "needs PACKAGE");
  if (!args.values.count("--key")) return UsageError(verb, "needs --key KEYFILE");
  std::string publicKey;
  if (!SignInto(args.values["--key"], args.positional[0], &publicKey, &why)) {
    return Failed(verb, why);
  }
  // Reached only after the signature has been verified and written.
  std::printf("%s.sig\n", args.positional[0].c_str());
  return kExitOk;
}

bool ListsKey(const std::string& updateKey, const std::string& publicKey) {
  std::vector<UpdatePublicKey> configured, signing;
  std::string ignored;
  // Keys are compared in parsed form, not as text, and one match among several listed keys is
  // enough. An updateKey that does not parse counts as not listing the key, and the parser's
  // reason is dropped because the caller words its own message.
  if (!ParseUpdateKeys(updateKey, &configured, &ignored) ||
      !ParseUpdateKeys(publicKey, &signing, &ignored)) {
    return false;
  }
  for (const UpdatePublicKey& key : configured) {
    // The public key comes from a single secret key, so its parsed list has just the one entry of
    // interest at the front.
    if (key == signing.front()) return true;
  }
  return false;
}

// Works in two phases: everything that can be refused from the package's settings and the key is
// checked first, and only then is the folder created and filled. New checks belong before
// create_directories, or a refused release would leave something behind.
int RunRelease(int argc, char** argv) {
  const char* verb = "release";
  Arguments args;
  std::string why;
  if (!ParseArguments(argc, argv, {"--key"}, {}, &args, &why)) return UsageError(verb, why);
  if (args.positional.size() != 2) return UsageError(verb, "needs PACKAGE and DIR");
  if (!args.values.count("--key")) return UsageError(verb, "needs --key KEYFILE");
  const std::string& packagePath = args.positional[0];
  const fs::path folder = args.positional[1];

  // These four strings are all that is needed from the package; the reader itself ends with the
  // block, before the file is read again as plain bytes.
  std::string version, versionUrl, exeUrl, updateKey;
  {
    PackageReader package;
    Failure failure;
    if (!package.Open(packagePath, &failure) ||
        !package.LoadConfigText("config/cg.txt", &failure)) {
      // The detail is preferred where there is one, with the general message as the fallback.
      return Failed(verb, packagePath + ": " +
                              (failure.detail.empty() ? failure.message : failure.detail));
    }
    version = package.GetText("global", "version", "");
    versionUrl = package.GetText("global", "versionUrl", "");
    exeUrl = package.GetText("global", "exeUrl", "");
    updateKey = package.GetText("global", "updateKey", "");
  }
  if (version.empty()) {
    return Failed(verb, packagePath + ": [global] version is empty; installs compare it "
                                      "with their own to accept the release");
  }
  // The files take the names that the package's own addresses ask for, so
  // the folder can be served as it is.
  std::string exeName = LastPathComponent(exeUrl);
  // Without an exeUrl the package keeps its own file name: "out/game.exe" is released as
  // "game.exe".
  if (exeName.empty()) exeName = fs::path(packagePath).filename().string();
  std::string versionName = LastPathComponent(versionUrl);
  if (versionName.empty()) versionName = "version.txt";
  // Three files share the folder: the executable, its signature and the version file. A version
  // file called "game.exe" or "game.exe.sig" would overwrite one of the others when the executable
  // is "game.exe".
  if (exeName == versionName || exeName + ".sig" == versionName) {
    return Failed(verb, "[global] versionUrl and exeUrl end in the same file name " + exeName);
  }
  // Installs of this release accept later releases only when they are signed
  // with a key it lists: one that does not list the signing key would strand
  // its players on it, so nothing is written for it.
  std::string secretKey, signingKey;
  // The key is read here only to learn its public half for the check; SignInto reads the file
  // again when it signs.
  if (!ReadRegularFile(args.values["--key"], kMaxSmallFileBytes, &secretKey, &why) ||
      !PublicKeyOfSecret(secretKey, &signingKey, &why)) {
    return Failed(verb, why);
  }
  if (!ListsKey(updateKey, signingKey)) {
    return Failed(verb, packagePath + ": [global] updateKey " +
                            (updateKey.empty() ? "is empty" : "does not list " + signingKey) +
                            ", the public half of " + args.values["--key"] +
                            "; installs of this release would refuse every later one signed "
                            "with it. Add it to updateKey (comma-separated) and build again");
  }

  std::error_code error;
  // A folder that exists already is no error, so a new release can go into the folder of the
  // previous one.
  fs::create_directories(folder, error);
  if (error) return Failed(verb, "cannot create " + folder.string() + ": " + error.message());
  const std::string exePath = (folder / exeName).string();
  const std::string versionPath = (folder / versionName).string();
  std::string bytes, publicKey;
  // The steps run strictly in this order and stop at the first failure. The copy in the folder is
  // what gets signed, so the signature covers the very bytes to be served. A failure midway leaves
  // the files already written, but not a new version file.
  if (!ReadRegularFile(packagePath, kMaxToolInputBytes, &bytes, &why) ||
      !WriteFileAtomically(exePath, bytes, 0755, &why) ||
      !SignInto(args.values["--key"], exePath, &publicKey, &why) ||
      // The version file comes last: a server never names a version whose
      // executable and signature are not there yet.
      !WriteFileAtomically(versionPath, version + "\n", 0644, &why)) {
    return Failed(verb, why);
  }
  std::printf("%s\n%s.sig\n%s (version %s)\n", exePath.c_str(), exePath.c_str(),
              versionPath.c_str(), version.c_str());
  // This is only a warning: the files are complete and the exit status stays kExitOk.
  if (versionUrl.empty() || exeUrl.empty()) {
    std::fprintf(stderr,
                 "launcher-pack release: warning: [global] versionUrl or exeUrl is empty; "
                 "installs of this release check for no further updates\n");
  }
  return kExitOk;
}

}  // namespace

// The run functions are local to this file, so the verb table reaches them through the pointers in
// these entries.
extern const Verb kKeygenVerb = {
    "keygen", "make a key pair for signing updates",
    "Usage: launcher-pack keygen KEYFILE\n"
    "\n"
    "Writes a new Ed25519 secret key to KEYFILE (a new file, readable only by its\n"
    "owner) and prints its public key. Put the public key in [global] updateKey of\n"
    "the packages you ship; several keys can be listed there, separated by commas,\n"
    "so that a new key can take over while installs still trust the old one. An\n"
    "install takes an update only when it is signed with one of its keys.\n",
    RunKeygen};

extern const Verb kSignVerb = {
    "sign", "sign a package for the update server",
    "Usage: launcher-pack sign --key KEYFILE PACKAGE\n"
    "\n"
    "Writes PACKAGE.sig: the base64 Ed25519 signature (prehashed, Ed25519ph) of the\n"
    "whole file PACKAGE made with the secret key in KEYFILE. Serve it beside the\n"
    "package: installs fetch the signature from the package's address followed by\n"
    "\".sig\".\n",
    RunSign};

// The help text promises that a refusal writes nothing and that the version file comes last, so it
// must change together with the order of steps in RunRelease.
extern const Verb kReleaseVerb = {
    "release", "put a signed package and its version file in a folder to serve",
    "Usage: launcher-pack release --key KEYFILE PACKAGE DIR\n"
    "\n"
    "Writes into DIR (created when missing), ready to be served as the update\n"
    "server's folder:\n"
    "  - the package, named as the last part of its [global] exeUrl;\n"
    "  - its signature, the same name followed by \".sig\";\n"
    "  - the version file, named as the last part of [global] versionUrl (else\n"
    "    version.txt), whose first line is the package's [global] version.\n"
    "The version file is written last.\n"
    "\n"
    "Refused, with nothing written (exit status 1): a package without a version,\n"
    "and one whose own [global] updateKey does not list the public half of\n"
    "KEYFILE, since its installs would refuse every later release signed with it.\n",
    RunRelease};
