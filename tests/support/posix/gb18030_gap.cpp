#include "support/gb18030_gap.h"

// iconv converts the whole of GB18030.
std::string Gb18030Gap() { return ""; }
