/* core/version.cpp: the engine's version banner. */
#include "core/version.h"

const char* _ZIZversion_banner()
{
    return "Kelmora scene engine version 3.0";
}
