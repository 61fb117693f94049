/* ziz/services.h: the engine's small services: the four-level diagnostics
 * writer, allocation that never hands back null, the clock, the frame time
 * and a sleep, pseudo-random numbers, directory listings, the save of a
 * file, the wait cursor, lower-casing of names and the two colour words.
 *
 * Diagnostics: every engine message goes through one writer with four levels,
 *   1 fatal    a modal "ZIZ-ERROR" box, then the universe is deleted and the
 *              process exits with status 255 (exit code -1);
 *   2 warning  standard output, prefixed "ZIZ Warning: ";
 *   3 message  standard output as given;
 *   4 debug    never written.
 * Each message is formatted into a 512-byte buffer; a longer text is cut to
 * 511 characters (prefix included), never written past the buffer. Messages
 * carry their own "\n"; the writer adds none.
 *
 * Allocation: _ZIZmem_alloc, _ZIZmem_realloc, _ZIZmem_calloc and ZIZmalloc
 * never return without memory; exhaustion is the fatal report
 * "OUT OF MEMORY!". So no caller tests their result for null.
 */
#ifndef ZIZ_SERVICES_H
#define ZIZ_SERVICES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ziz/types.h"

/* Report levels, as ZIZreport_setmode takes them. */
#define ZIZ_REPORT_FATAL 1
#define ZIZ_REPORT_WARNING 2
#define ZIZ_REPORT_MESSAGE 3
#define ZIZ_REPORT_DEBUG 4

/* Flag bits of a report level: bit 0 shows the text (box for fatal, standard
 * output for warning and message); bit 1 also writes it to the level's
 * stream. */
#define ZIZ_REPORT_SHOW 0x1
#define ZIZ_REPORT_STREAM 0x2

/* Size of the buffer every report is formatted into, terminator included. */
#define ZIZ_REPORT_BUFSIZE 512

/* ---- Diagnostics (core/services.cpp) ------------------------------------ */

/* Fatal report: shows the text in the "ZIZ-ERROR" box, deletes the universe
 * (through the cleanup installed by the universe module) and ends the
 * process with status 255. While a first fatal report is ending the program
 * a second one returns at once and shows nothing. */
void ZIZreport_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Warning: "ZIZ Warning: " and the formatted text on standard output. */
void ZIZreport_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Message: the formatted text alone on standard output. */
void ZIZreport_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Debug: writes nothing, whatever its level's flags say. */
void ZIZreport_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Sets a level's flags (ZIZ_REPORT_SHOW, ZIZ_REPORT_STREAM) and, when
 * ZIZ_REPORT_STREAM is set, its stream. A level outside 1..4, or
 * ZIZ_REPORT_STREAM without a stream, changes nothing. The stream stays the
 * caller's: the engine never closes it. */
void ZIZreport_setmode(int level, int flags, std::FILE* stream);

/* ---- Allocation (core/services.cpp) ------------------------------------- */

/* A heap block of size bytes (a zero size gives a valid one-byte block).
 * Never null: exhaustion is fatal with "OUT OF MEMORY!". Free with ZIZfree. */
void* _ZIZmem_alloc(std::size_t size);

/* Resizes a block (null acts as _ZIZmem_alloc). Never null; exhaustion is
 * fatal with "OUT OF MEMORY!". The old pointer is invalid afterwards. */
void* _ZIZmem_realloc(void* block, std::size_t size);

/* count * size bytes, all zero. Never null; exhaustion, or a product that
 * does not fit in memory, is fatal with "OUT OF MEMORY!". */
void* _ZIZmem_calloc(std::size_t count, std::size_t size);

/* The public form of _ZIZmem_alloc. */
void* ZIZmalloc(std::size_t size);

/* Returns a block to the heap; null is ignored. */
void ZIZfree(void* block);

/* ---- Time (core/services.cpp) ------------------------------------------- */

/* The engine clock in seconds (a monotonic clock's milliseconds / 1000.0). */
double ZIZtime_now();

/* Seconds since the previous call: -1.0 on the first call; 0.004 when the
 * clock has not moved a millisecond since the previous call (the result is
 * never 0; the stamp then stays); otherwise the elapsed seconds. */
double ZIZtime_frame();

/* Suspends the thread for that many milliseconds. */
void ZIZtime_sleep(unsigned milliseconds);

/* ---- Random numbers (core/services.cpp) --------------------------------- */

/* The next value of the engine's pseudo-random generator (never seeded by
 * the engine, so every run draws the same sequence; every draw lies in
 * 0..32767), remainder by n with the sign of the draw: 0..n-1 for n > 0;
 * for n < 0 the draw itself whenever it is below |n|. n == 0 gives 0. */
int ZIZrandom(int n);

/* ---- Directory listing (core/services.cpp) ------------------------------ */

/* An open directory listing, made by ZIZdir_open, freed by ZIZdir_close. */
struct ZIZdirlist;

/* Lists every entry of the directory: every name that the wildcard "*.*"
 * matches in it, "." and ".." included, in byte order of the names. Null
 * when nothing matches, the directory does not exist, or the path is too
 * long for the 80-character pattern. No report. */
[[nodiscard]] ZIZdirlist* ZIZdir_open(const char* path);

/* The next entry's file name (no directory part), held inside the listing
 * and valid until the next call. Null for a null listing and at the end,
 * and on every call after the end. */
const char* ZIZdir_next(ZIZdirlist* list);

/* Ends the listing and frees it; null is ignored. */
void ZIZdir_close(ZIZdirlist* list);

/* ---- Saving a file (core/services.cpp) ---------------------------------- */

/* A save in progress, made by ZIZsave_open, ended by ZIZsave_close. Every
 * file the program writes goes through it (the engine's own writers use the
 * same routine), so a save that fails never leaves a cut file. */
struct ZIZsavefile;

/* Size of a reason buffer that holds any reason with a name of usual length. */
#define ZIZ_SAVE_WHY 512

/* Starts a save of file: symbolic links are followed, so a link stays and
 * the file it stands for gets the save; a name of something that is not a
 * regular file (a FIFO, a device, a directory) is refused without being
 * opened; the bytes go to a temporary file beside the target. Null when the
 * save cannot begin, nothing changed and why (size bytes, when given)
 * holding "Can't save to '<file>': <reason>". */
[[nodiscard]] ZIZsavefile* ZIZsave_open(const char* file, char* why, std::size_t size);

/* The stream the caller writes the file's bytes to; null for null. */
std::FILE* ZIZsave_stream(ZIZsavefile* save);

/* Ends the save and frees it. written says whether every write of the
 * caller succeeded. 1 when the bytes are flushed, synced and the file has
 * taken the target's place; otherwise 0, the temporary file removed, the
 * old file left byte for byte, errno set and why (when given) holding
 * "Can't save to '<file>': <system error text>". 0 for null. */
u8 ZIZsave_close(ZIZsavefile* save, u8 written, char* why, std::size_t size);

/* ---- Wait cursor (core/services.cpp) ------------------------------------ */

/* Cursor words of ZIZcursor_set: a cursor handle travels as an intptr_t, so
 * it keeps its full width. */
#define ZIZ_CURSOR_WAIT ((std::intptr_t)0)
#define ZIZ_CURSOR_RESTORE ((std::intptr_t)1)

/* 0: shows the system wait cursor (when it loads) and remembers the cursor
 * it replaced; 1: shows the remembered cursor again (when there is one);
 * any other value is a cursor handle to show. Returns the remembered cursor,
 * which a caller hands back later to end the wait. */
std::intptr_t ZIZcursor_set(std::intptr_t which);

/* ---- Strings and colours (core/services.cpp) ---------------------------- */

/* Lower-cases the string in place and returns it; null gives null. */
char* ZIZstring_lower(char* text);

/* 0xRRGGBB to 0xRGB: the high nibble of each byte. */
unsigned ZIZcolor_to12(int rgb24);

/* 0xRGB to 0xRRGGBB: each nibble times 17 (n becomes the byte nn). */
unsigned ZIZcolor_from12(int rgb12);

/* Does nothing: the default of the universe's callbacks. */
void ZIZnop();

#endif
