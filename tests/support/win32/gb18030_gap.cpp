/*
 * Asks Windows itself whether it can convert GB18030 text.
 */
#include "support/gb18030_gap.h"

#include <windows.h>

std::string Gb18030Gap() {
  if (IsValidCodePage(54936)) return "";
  return "this system has no code page 54936 (GB18030); Wine 8 lacks it";
}
