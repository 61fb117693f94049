/* core/version.h: the engine's name and version, printed as the one banner
 * line when the universe is made. */
#ifndef CORE_VERSION_H
#define CORE_VERSION_H

/* "Kelmora scene engine version 3.0": one line, no newline. */
const char* _ZIZversion_banner();

#endif
