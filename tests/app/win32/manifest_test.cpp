// launcher.exe's application manifest. This test program is linked with the
// same manifest resource, so what it finds at run time (the common controls
// it gets, its DPI awareness) is what launcher.exe gets; and launcher.exe is
// read as a file to show that it carries that very resource.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <string>

namespace {

// Resource 1 of type RT_MANIFEST in `module`, or "" when there is none.
std::string ManifestOf(HMODULE module) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  if (!found) return "";
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return "";
  return std::string(static_cast<const char* >(bytes), SizeofResource(module, found));
}

// The running process's own manifest, the one linked in from the same
// resource script as launcher.exe's.
std::string OwnManifest() { return ManifestOf(GetModuleHandleW(nullptr)); }

TEST(LauncherManifest, LauncherExeCarriesTheManifestThisTestRunsUnder) {
  HMODULE launcher = LoadLibraryExA(LAUNCHER_PATH, nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(launcher, nullptr) << "cannot read " << LAUNCHER_PATH << ": " << GetLastError();
  const std::string manifest = ManifestOf(launcher);
  FreeLibrary(launcher);
  ASSERT_FALSE(manifest.empty()) << LAUNCHER_PATH << " has no manifest resource";
  EXPECT_EQ(manifest, OwnManifest());

  // What the run-time checks below cannot see under Wine.
  const struct {
    const char* what;
    const char* text;
    bool present;
  } elements[] = {
      {"runs with the caller's rights", "level=\"asInvoker\"", true},
      {"written for Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", true},
      {"the system's ANSI code page stays", "activeCodePage", false},
  };
  for (const auto& element : elements) {
    SCOPED_TRACE(element.what);
    EXPECT_EQ(manifest.find(element.text) != std::string::npos, element.present) << manifest;
  }
}

// Common controls 6 are the ones with visual styles; without the manifest's
// dependency a process gets version 5 from the system folder, with it the
// DLL of the side-by-side assembly.
TEST(LauncherManifest, CommonControlsSixAreLoaded) {
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(controls, path.data(), MAX_PATH));
  CharLowerW(path.data());
  EXPECT_NE(path.find(L"_microsoft.windows.common-controls_6595b64144ccf1df_6."),
            std::wstring::npos)
      << "comctl32 came from " << path.c_str();

  auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void (*)()>(GetProcAddress(controls, "DllGetVersion")));
  ASSERT_NE(getVersion, nullptr);
  DLLVERSIONINFO version = {};
  version.cbSize = sizeof version;
  ASSERT_EQ(getVersion(&version), S_OK);
  if (version.dwMajorVersion == 5 &&
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
    GTEST_SKIP() << "Wine's comctl32 reports version 5." << version.dwMinorVersion
                 << " even when loaded from its Common-Controls 6 assembly";
  }
  EXPECT_EQ(version.dwMajorVersion, 6u)
      << "comctl32 " << version.dwMajorVersion << "." << version.dwMinorVersion;
}

// What the process's activation context says of `name` in the DPI settings'
// namespace `space`: where Windows looks when the process starts.
std::wstring DpiSetting(const wchar_t* space, const wchar_t* name) {
  wchar_t value[64] = {};
  SIZE_T length = 0;
  if (!QueryActCtxSettingsW(0, nullptr, space, name, value, 64, &length)) return L"(none)";
  return value;
}

// The windows are laid out in pixels over the artwork: the process must be
// DPI-aware, or the system stretches its windows at 150%. Wine treats every
// process as aware, so the settings the process started with are read too.
TEST(LauncherManifest, ProcessIsPerMonitorDpiAware) {
  EXPECT_EQ(DpiSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(DpiSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
            L"true/pm");
  EXPECT_TRUE(IsProcessDPIAware());
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
