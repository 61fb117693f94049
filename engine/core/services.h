/* core/services.h: the engine-internal side of the small services (see
 * ziz/services.h for the public operations): the common report writer, the
 * random step of the display opening (run/display.h has the display steps),
 * the registration point through which universe creation lets a fatal
 * report delete the universe, and the reset used by tests.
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

/* Where a written report line would go: the console's standard output (the
 * shown messages and warnings) or its standard error (the few raw lines the
 * readers write there, through _ZIZreport_error). */
#define ZIZ_REPORT_TO_STDOUT 1
#define ZIZ_REPORT_TO_STDERR 2

/* Receives each formatted line instead of the console: where is one of
 * ZIZ_REPORT_TO_*, text the whole formatted line (terminated), context what
 * was installed with the sink. */
typedef void (*_ZIZreport_sink)(void* context, int where, const char* text);

/* Installs the sink that takes every console line of the writer (shown
 * messages and warnings, and _ZIZreport_error's lines) in place of stdout
 * and stderr; null gives the console back. The fatal box and the streams
 * set by ZIZreport_setmode are not affected. Lets a host (or a test) keep
 * or silence the banner and the engine's messages. */
void _ZIZreport_setsink(_ZIZreport_sink sink, void* context);

/* The sink installed now and its context (null: the console), so a caller
 * can put back what it replaced. */
_ZIZreport_sink _ZIZreport_getsink(void** context);

/* Writes one raw line to standard error (or the sink), format and
 * arguments as printf, cut to the 512-byte buffer; no prefix and no report
 * level: the readers' complaints and the caret padding go there. */
void _ZIZreport_error(const char* format, ...);

/* Arms a one-shot capture: the text of the next warning (without its
 * "ZIZ Warning: " prefix, cut to the report buffer) is kept for
 * _ZIZreport_captured, whatever the warning level's flags. Arming again
 * forgets what was kept. The warning is still written as usual. */
void _ZIZreport_capturenext();
/* Disarms the capture and forgets what it kept. */
void _ZIZreport_capturestop();
/* What the capture kept: "" while armed, after a stop, or before any. */
const char* _ZIZreport_captured();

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
 * stamp, the cursor memory, the random generator's seed, the fatal
 * cleanup and the warning capture. For tests. The report sink stays:
 * whoever installed it puts back what it replaced. */
void _ZIZservices_reset();

#endif
