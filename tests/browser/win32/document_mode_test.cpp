// The browser control's document mode is set for this executable's name in
// the player's own registry, once, and left alone for other programs.
#include <windows.h>

#include <gtest/gtest.h>

#include "browser/win32/document_mode.h"

namespace {

TEST(DocumentModeTest, TheNewestModeIsSetPerExecutableName) {
  const std::wstring name = L"document-mode-test-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  EXPECT_EQ(DocumentModeFor(name), 0u);
  ASSERT_TRUE(UseNewestDocumentMode(name));
  EXPECT_EQ(DocumentModeFor(name), kNewestDocumentMode);
  EXPECT_TRUE(UseNewestDocumentMode(name)) << "set already";
  EXPECT_EQ(DocumentModeFor(L"other-" + name), 0u);
  EXPECT_FALSE(UseNewestDocumentMode(L""));
  EXPECT_NE(OwnExecutableName().find(L".exe"), std::wstring::npos);
  RegDeleteKeyValueW(HKEY_CURRENT_USER,
                     L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                     L"FEATURE_BROWSER_EMULATION",
                     name.c_str());
}

}  // namespace
