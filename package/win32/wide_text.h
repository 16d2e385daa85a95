#pragma once

#include <string>

// Paths and texts cross the Windows API as UTF-16 (the wide calls), so that
// a folder whose name holds characters outside the system code page still
// opens. The program keeps them as UTF-8.

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(const std::string& utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& wide);
// The system's text for a Win32 error code, in UTF-8, without its line end.
std::string SystemErrorText(unsigned long error);
