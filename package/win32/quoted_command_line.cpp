/*
 * Holds back each run of backslashes until the next character decides how many to write.
 */
#include "package/win32/quoted_command_line.h"

#include "package/win32/wide_text.h"

std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Two backslashes before a quote become five, the last escaping the quote; before another
    // character they stay two.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring QuotedCommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    line += QuotedArgument(WideFromUtf8(argument));
  }
  return line;
}
