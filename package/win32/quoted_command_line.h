#pragma once

#include <string>
#include <vector>

// Command lines for CreateProcessW. A Windows program gets its arguments as
// one string, which its C runtime splits again; these quote each argument
// so that it comes back exactly as given, spaces, quotes and backslashes
// included. Nothing here goes through a shell.

// One argument in double quotes, a quote inside escaped with a backslash,
// and backslashes doubled where a quote follows them.
std::wstring QuotedArgument(const std::wstring& argument);
// Every argument of `argv` (UTF-8) quoted, separated by single spaces.
std::wstring QuotedCommandLine(const std::vector<std::string>& argv);
