// The pieces of the whole-run update measurement (measure_update.sh):
//
//   update_bench prepare DIR MEGABYTES   installed launcher (1.0) in DIR/installed,
//                                        a signed 2.0 release of about MEGABYTES in
//                                        DIR/site, its public key in DIR/key.pub
//   update_bench serve SITE PORTFILE     serves SITE's files on 127.0.0.1 until killed
//   update_bench download URL PATH       one HttpDownloader download, timed, with what
//                                        the update worker does to the file: into a
//                                        new file beside PATH, fsync, rename to PATH
//   update_bench worker PORT INSTALLED KEYFILE
//                                        one run of UpdateWorker against the server,
//                                        without the final restart; prints its
//                                        outcome, peak memory and peak anonymous
//                                        memory
#include <dirent.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "package/files.h"
#include "package/package_writer.h"
#include "package/self_path.h"
#include "support/http_test_server.h"
#include "update/http_downloader.h"
#include "update/update_signature.h"
#include "update/update_worker.h"

namespace {

int Fail(const std::string& text) {
  std::fprintf(stderr, "update_bench: %s\n", text.c_str());
  return 1;
}

// A field of /proc/self/status in kB, or -1.
long StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// The kernel keeps the peak of the whole resident set only, which counts the
// pages of files mapped for reading as well; the peak of the process's own
// memory is sampled while it runs, every millisecond.
class AnonymousPeak {
 public:
  AnonymousPeak()
      : sampler_([this] {
          while (!done_) {
            peak_ = std::max(peak_.load(), StatusKilobytes("RssAnon"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  long Stop() {
    done_ = true;
    sampler_.join();
    return std::max(peak_.load(), StatusKilobytes("RssAnon"));
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<long> peak_{0};
  std::thread sampler_;
};

int Prepare(const std::string& dir, long megabytes) {
  namespace fs = std::filesystem;
  fs::create_directories(dir + "/installed");
  fs::create_directories(dir + "/site");
  const std::string self = SelfExecutablePath();
  std::string why, zip;
  // Random bytes do not compress: the release has the size asked for.
  std::string filler(static_cast<size_t>(megabytes) * 1024 * 1024, '\0');
  if (sodium_init() < 0) return Fail("libsodium does not start");
  randombytes_buf(filler.data(), filler.size());
  // Both builds name the same update addresses, as builds of one product do.
  const std::string config =
      "[global]\r\nlinkCount=1\r\nversionUrl=/version.txt\r\nexeUrl=/Launcher\r\nversion=";
  if (!MakeZip({{"config/cg.txt", config + "1.0\r\n"}}, &zip, &why) ||
      !WritePackageFile(self, zip, dir + "/installed/Launcher", &why)) {
    return Fail(why);
  }
  if (!MakeZip({{"config/filler.bin", filler, false}, {"config/cg.txt", config + "2.0\r\n"}},
               &zip, &why) ||
      !WritePackageFile(self, zip, dir + "/site/Launcher", &why)) {
    return Fail(why);
  }
  std::string publicKey, secretKey, signature;
  GenerateUpdateKeyPair(&publicKey, &secretKey);
  if (!SignUpdateFile(dir + "/site/Launcher", secretKey, &signature, &why) ||
      !WriteFileAtomically(dir + "/site/Launcher.sig", signature + "\n", 0644, &why) ||
      !WriteFileAtomically(dir + "/site/version.txt", "2.0\r\n", 0644, &why) ||
      !WriteFileAtomically(dir + "/key.pub", publicKey + "\n", 0644, &why)) {
    return Fail(why);
  }
  return 0;
}

int Serve(const std::string& site, const std::string& portFile) {
  HttpTestServer server;
  DIR* dir = opendir(site.c_str());
  if (!dir) return Fail("cannot read " + site);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    HttpTestRoute route;
    route.bodyFile = site + "/" + entry->d_name;
    server.SetRoute(std::string("/") + entry->d_name, route);
  }
  closedir(dir);
  std::string why;
  if (!WriteFileAtomically(portFile, std::to_string(server.Port()) + "\n", 0644, &why)) {
    return Fail(why);
  }
  for (;;) pause();
}

int Download(const std::string& url, const std::string& path) {
  HttpDownloader downloader;
  downloader.SetSource(url, path);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = downloader.Download();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return Fail(downloader.FailureReason());
  std::printf("%.3f\n", seconds);
  return 0;
}

int Worker(int port, const std::string& installed, const std::string& keyFile) {
  std::string key, why;
  if (!ReadRegularFile(keyFile, kMaxSmallFileBytes, &key, &why)) return Fail(why);
  UpdateTask task;
  task.updateKey = key.substr(0, key.find('\n'));
  task.server = "127.0.0.1";
  task.port = port;
  task.versionUrl = "/version.txt";
  task.exeUrl = "/Launcher";
  task.version = "1.0";
  task.executablePath = installed;
  AnonymousPeak anonymous;
  const auto start = std::chrono::steady_clock::now();
  const int outcome = UpdateWorker(task, nullptr, [](const std::string&, std::string*) {
    return true;  // measured up to the restart, which would end this process
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long anonymousPeak = anonymous.Stop();
  std::printf("outcome %d, %.3f s, peak memory %ld kB, peak anonymous %ld kB\n", outcome,
              seconds, StatusKilobytes("VmHWM"), anonymousPeak);
  return outcome == kUpdateInstalled ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "prepare" && argc == 4) return Prepare(argv[2], std::atol(argv[3]));
  if (mode == "serve" && argc == 4) return Serve(argv[2], argv[3]);
  if (mode == "download" && argc == 4) return Download(argv[2], argv[3]);
  if (mode == "worker" && argc == 5) return Worker(std::atoi(argv[2]), argv[3], argv[4]);
  return Fail("usage: see the comment at the top of bench/update/update_bench.cpp");
}
