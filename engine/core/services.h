/* core/services.h: the engine-internal side of the small services (see
 * ziz/services.h for the public operations): the common report writer, the
 * random step of the display opening, the registration point through which
 * the universe module lets a fatal report delete the universe, and the reset
 * used by tests.
 */
#ifndef CORE_SERVICES_H
#define CORE_SERVICES_H

#include <cstdarg>

#include "ziz/services.h"

/* The common writer behind the four report wrappers. level 1..4 (others are
 * ignored); format and args as vprintf. Level 2 text starts "ZIZ Warning: ";
 * level 4 returns before formatting anything. The text is cut to fit the
 * 512-byte buffer. Level 1 with its show bit opens the "ZIZ-ERROR" box and
 * waits for it; it neither deletes the universe nor exits (ZIZreport_fatal
 * does that). */
void _ZIZreport(int level, const char* format, std::va_list args);

/* Draws one random value and drops it (advances the generator by one draw). */
void _ZIZrandom_step();

/* Installs the function that a fatal report runs to delete the universe
 * before the process exits; null removes it. The universe module installs
 * it when the universe is made and removes it when the universe is deleted,
 * so a fatal report with no universe deletes nothing. The function may
 * itself raise fatal reports; those return at once (only the first fatal
 * report is shown). */
void _ZIZservices_setfatalcleanup(void (*cleanup)());

/* Puts every services state back to its start values: report levels
 * (flags 1, 1, 1, 0, no streams), the fatal-in-progress flag, the frame-time
 * stamp, the cursor memory, the random generator's seed and the fatal
 * cleanup. For tests. */
void _ZIZservices_reset();

#endif
