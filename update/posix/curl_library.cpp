/*
 * Loads libcurl at run time and hands out its functions as a table of pointers. The first
 * LoadCurlLibrary call opens the library, resolves the functions and runs the global
 * initialisation; the outcome, good or bad, is kept for every later call. Callers must test for
 * null before they use the table.
 */
#include "update/posix/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The name the library's package installs it under: the interface this
// program was built against.
constexpr char kCurlSoname[] = "libcurl.so.4";

struct Loaded {
  CurlLibrary library{};
  std::string why;
  bool ok = false;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function* function, std::string* why) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  if (*function) return true;
  *why = std::string(kCurlSoname) + " has no " + name;
  return false;
}

Loaded Load() {
  Loaded loaded;
  // Never closed: transfers may run until the process ends.
  void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    loaded.why = std::string("cannot load ") + kCurlSoname + ": " + (error ? error : "not found");
    return loaded;
  }
  CurlLibrary& c = loaded.library;
  std::string& why = loaded.why;
  // The chain stops at the first missing function, so `why` names that one and the pointers after
  // it stay null. `ok` keeps such a half-filled table from the callers.
  loaded.ok = Resolve(handle, "curl_global_init", &c.global_init, &why) &&
              Resolve(handle, "curl_easy_init", &c.easy_init, &why) &&
              Resolve(handle, "curl_easy_setopt", &c.easy_setopt, &why) &&
              Resolve(handle, "curl_easy_perform", &c.easy_perform, &why) &&
              Resolve(handle, "curl_easy_getinfo", &c.easy_getinfo, &why) &&
              Resolve(handle, "curl_easy_cleanup", &c.easy_cleanup, &why) &&
              Resolve(handle, "curl_easy_strerror", &c.easy_strerror, &why) &&
              Resolve(handle, "curl_slist_append", &c.slist_append, &why) &&
              Resolve(handle, "curl_slist_free_all", &c.slist_free_all, &why);
  // Has to come before the first easy handle. Inside Load it falls under the call_once below, so
  // two threads cannot run it at the same time.
  if (loaded.ok && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.ok = false;
    why = std::string(kCurlSoname) + " did not initialise";
  }
  return loaded;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary(std::string* why) {
  static std::once_flag once;
  static Loaded* loaded = nullptr;
  // A failed load is not tried again: later calls get the same reason. The object is never freed,
  // so the table stays valid for threads still running at exit.
  std::call_once(once, [] { loaded = new Loaded(Load()); });
  if (loaded->ok) return &loaded->library;
  if (why) *why = loaded->why;
  return nullptr;
}
