#pragma once

#include <string>

// Why this system cannot convert the characters that GB18030 writes in four
// bytes, or "" when it can; a test of them is skipped with this reason.
std::string Gb18030Gap();
