// Debian's SimpleIni keeps the bodies of its non-template parts behind
// SI_IMPLEMENTATION; the Windows build compiles them here once.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

// The instantiations the program uses (IniDocument's CSimpleIniA).
template class CSimpleIniTempl<char, SI_NoCase<char>, SI_ConvertA<char>>;
