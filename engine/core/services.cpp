/* core/services.cpp: the engine's small services: the four-level report
 * writer and its wrappers, allocation that never returns null, the clock and
 * frame time, sleep, the pseudo-random generator, directory listings, the
 * save of a file, the wait cursor, lower-casing and colour-word
 * conversions.
 *
 * Everything platform-bound goes through the Win32 subset (message box,
 * directory search, clock, sleep, cursors); nothing here touches a toolkit.
 */
#include "core/services.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/pool.h"     // records freed or grown out of the pool
#include "win32/msgbox.h"   // MessageBoxA: the fatal box
#include "win32/system.h"   // FindFirstFileA family, w32_save_open, w32_clock, Sleep
#include "win32/winuser.h"  // LoadCursorA, SetCursor: the wait cursor

/* The pattern buffer of a directory listing: the path, the wildcard and the
 * terminator must fit. Longer paths are refused rather than cut, so a
 * listing never lists some other directory. */
#define DIR_PATTERN_SIZE 80

/* What ZIZtime_frame reports when the clock has not moved a millisecond:
 * small, but never 0, since callers divide by the frame time. */
#define FRAME_STILL_SECONDS 0.004

/* The generator's start value: every run draws the same sequence. */
#define RANDOM_SEED 1u

/* An open directory listing. */
struct ZIZdirlist {
    WIN32_FIND_DATAA entry; /* the current entry; its name is handed out */
    HANDLE search;          /* the platform search, valid until closed */
    int first;              /* 1 while the entry found by the open is unread */
};

/* A save in progress: the platform's save record. */
struct ZIZsavefile {
    W32SaveFile file;
};

/* One level of the report table. */
struct ReportLevel {
    int flags;         /* ZIZ_REPORT_SHOW | ZIZ_REPORT_STREAM */
    std::FILE* stream; /* where bit 1 also writes; null until set */
};

/* The services' state. Process-wide because there is one engine per
 * process and it runs on one thread; _ZIZservices_reset restores the start
 * values (tests only). */
static struct {
    ReportLevel levels[4];     /* levels 1..4 at index 0..3 */
    int fatal_in_progress;     /* set by the first fatal report, never cleared */
    void (*fatal_cleanup)();   /* deletes the universe; null while there is none */
    std::int64_t frame_stamp;  /* w32_clock at the last ZIZtime_frame; -1: none */
    std::intptr_t wait_cursor; /* the system wait cursor as last loaded */
    std::intptr_t remembered;  /* the cursor that was on screen before */
    unsigned random_state;     /* the generator's state */
    _ZIZreport_sink sink;      /* takes the console lines; null: the console */
    void* sink_context;        /* handed back to the sink */
    int capture_armed;         /* 1: the next warning's text goes into captured */
    char captured[ZIZ_REPORT_BUFSIZE]; /* that text, without the prefix; "" when none */
} s_services = {{{1, nullptr}, {1, nullptr}, {1, nullptr}, {0, nullptr}},
                0,
                nullptr,
                -1,
                0,
                0,
                RANDOM_SEED,
                nullptr,
                nullptr,
                0,
                ""};

static void report_out_of_memory();

/* ---- Diagnostics -------------------------------------------------------- */

/* Every console line of the engine leaves here: to the installed sink, or
 * to the console stream, flushed so the two streams keep their order. */
static void console_write(int where, const char* text) {
    if (s_services.sink != nullptr) {
        s_services.sink(s_services.sink_context, where, text);
        return;
    }
    std::FILE* stream = where == ZIZ_REPORT_TO_STDERR ? stderr : stdout;
    std::fputs(text, stream);
    std::fflush(stream);
}

void _ZIZreport_setsink(_ZIZreport_sink sink, void* context) {
    s_services.sink = sink;
    s_services.sink_context = sink != nullptr ? context : nullptr;
}

_ZIZreport_sink _ZIZreport_getsink(void** context) {
    if (context != nullptr) *context = s_services.sink_context;
    return s_services.sink;
}

void _ZIZreport_capturenext() {
    s_services.capture_armed = 1;
    s_services.captured[0] = '\0';
}

void _ZIZreport_capturestop() {
    s_services.capture_armed = 0;
    s_services.captured[0] = '\0';
}

const char* _ZIZreport_captured() {
    return s_services.captured;
}

void _ZIZreport_error(const char* format, ...) {
    if (format == nullptr) return;
    char text[ZIZ_REPORT_BUFSIZE];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fflush(stdout);
    console_write(ZIZ_REPORT_TO_STDERR, text);
}

void _ZIZreport(int level, const char* format, std::va_list args) {
    if (level < ZIZ_REPORT_FATAL || level > ZIZ_REPORT_DEBUG) return;
    // A debug report never formats or writes anything, whatever its flags.
    if (level == ZIZ_REPORT_DEBUG) return;
    char text[ZIZ_REPORT_BUFSIZE];
    std::size_t used = 0;
    if (level == ZIZ_REPORT_WARNING) {
        static const char prefix[] = "ZIZ Warning: ";
        std::memcpy(text, prefix, sizeof prefix);
        used = sizeof prefix - 1;
    }
    // vsnprintf cuts the text at the buffer's end and always terminates it.
    if (format == nullptr)
        text[used] = '\0';
    else
        std::vsnprintf(text + used, sizeof text - used, format, args);

    // Kept whatever the level's flags say: the reason is asked for by a
    // caller that tells the user, not read from the console.
    if (level == ZIZ_REPORT_WARNING && s_services.capture_armed) {
        s_services.capture_armed = 0;
        std::snprintf(s_services.captured, sizeof s_services.captured, "%s", text + used);
    }

    const ReportLevel& entry = s_services.levels[level - 1];
    if (entry.flags & ZIZ_REPORT_SHOW) {
        if (level == ZIZ_REPORT_FATAL) {
            (void)MessageBoxA(nullptr, text, "ZIZ-ERROR", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        } else {
            console_write(ZIZ_REPORT_TO_STDOUT, text);
        }
    }
    if ((entry.flags & ZIZ_REPORT_STREAM) && entry.stream != nullptr) {
        std::fputs(text, entry.stream);
        std::fflush(entry.stream);
    }
}

void ZIZreport_fatal(const char* format, ...) {
    // A fatal report raised while the first one deletes the universe is
    // dropped; the first one still ends the program.
    if (s_services.fatal_in_progress) return;
    std::va_list args;
    va_start(args, format);
    _ZIZreport(ZIZ_REPORT_FATAL, format, args);
    va_end(args);
    s_services.fatal_in_progress = 1;
    if (s_services.fatal_cleanup != nullptr) s_services.fatal_cleanup();
    std::fflush(nullptr);
    // Exit code -1: the process status 255.
    std::exit(-1);
}

void ZIZreport_warning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    _ZIZreport(ZIZ_REPORT_WARNING, format, args);
    va_end(args);
}

void ZIZreport_message(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    _ZIZreport(ZIZ_REPORT_MESSAGE, format, args);
    va_end(args);
}

void ZIZreport_debug(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    _ZIZreport(ZIZ_REPORT_DEBUG, format, args);
    va_end(args);
}

void ZIZreport_setmode(int level, int flags, std::FILE* stream) {
    if (level < ZIZ_REPORT_FATAL || level > ZIZ_REPORT_DEBUG) return;
    if ((flags & ZIZ_REPORT_STREAM) && stream == nullptr) return;
    ReportLevel& entry = s_services.levels[level - 1];
    entry.flags = flags;
    if (flags & ZIZ_REPORT_STREAM) entry.stream = stream;
}

void _ZIZservices_setfatalcleanup(void (*cleanup)()) {
    s_services.fatal_cleanup = cleanup;
}

void _ZIZservices_reset() {
    for (int i = 0; i < 4; i++) {
        s_services.levels[i].flags = i < 3 ? ZIZ_REPORT_SHOW : 0;
        s_services.levels[i].stream = nullptr;
    }
    s_services.fatal_in_progress = 0;
    s_services.fatal_cleanup = nullptr;
    s_services.frame_stamp = -1;
    s_services.wait_cursor = 0;
    s_services.remembered = 0;
    s_services.random_state = RANDOM_SEED;
    _ZIZreport_capturestop();
}

/* ---- Allocation --------------------------------------------------------- */

/* The one road of every exhausted allocation. */
static void report_out_of_memory() {
    ZIZreport_fatal("OUT OF MEMORY!");
    // Reached only when a fatal report is already ending the program (the
    // cleanup itself ran out): there is no memory to hand back, so end here
    // rather than return null to a caller that never tests for it.
    std::fflush(nullptr);
    std::exit(-1);
}

void* _ZIZmem_alloc(std::size_t size) {
    // malloc(0) may give null; a one-byte block keeps "never null" true.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) report_out_of_memory();
    return block;
}

void* _ZIZmem_realloc(void* block, std::size_t size) {
    // A pooled record is no heap block of its own: handing it to realloc
    // would corrupt the heap. It moves to a heap block like any grown one.
    if (const std::size_t slot = _ZIZpool_slotsize(block); slot != 0) {
        void* moved = _ZIZmem_alloc(size);
        std::memcpy(moved, block, size < slot ? size : slot);
        _ZIZpool_release(block);
        return moved;
    }
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) report_out_of_memory();
    return moved;
}

void* _ZIZmem_calloc(std::size_t count, std::size_t size) {
    // A product that wraps around would hand back a block smaller than the
    // caller's count of elements: treat it as the exhaustion it really is.
    if (size != 0 && count > SIZE_MAX / size) report_out_of_memory();
    std::size_t bytes = count * size;
    void* block = _ZIZmem_alloc(bytes);
    std::memset(block, 0, bytes == 0 ? 1 : bytes);
    return block;
}

void* ZIZmalloc(std::size_t size) {
    return _ZIZmem_alloc(size);
}

void ZIZfree(void* block) {
    // Vertices, normals, list nodes and polygons may live in the record
    // pool's blocks rather than in heap blocks of their own.
    if (_ZIZpool_release(block)) return;
    std::free(block);
}

/* ---- Time --------------------------------------------------------------- */

double ZIZtime_now() {
    return (double)w32_clock() / 1000.0;
}

double ZIZtime_frame() {
    std::int64_t now = w32_clock();
    double result =
        s_services.frame_stamp < 0 ? -1.0 : (double)(now - s_services.frame_stamp) / 1000.0;
    // Within one clock millisecond the result would be 0, which callers
    // divide by: report the tolerance instead and keep the stamp.
    if (now == s_services.frame_stamp) return FRAME_STILL_SECONDS;
    s_services.frame_stamp = now;
    return result;
}

void ZIZtime_sleep(unsigned milliseconds) {
    Sleep(milliseconds);
}

/* ---- Random numbers ----------------------------------------------------- */

/* The linear congruential generator given as the example in the C standard:
 * small, portable, and the same sequence on every platform. Draws lie in
 * 0..32767. */
static int random_draw() {
    s_services.random_state = s_services.random_state * 1103515245u + 12345u;
    return (int)((s_services.random_state / 65536u) % 32768u);
}

int ZIZrandom(int n) {
    int draw = random_draw();
    // A remainder by zero is undefined; zero is the neutral answer.
    if (n == 0) return 0;
    // The draw is never negative, so the remainder is never negative either
    // (C++ takes the sign of the dividend), whatever the sign of n.
    return draw % n;
}

void _ZIZrandom_step() {
    (void)ZIZrandom(-87634);
}

/* ---- Directory listing -------------------------------------------------- */

ZIZdirlist* ZIZdir_open(const char* path) {
    if (path == nullptr) return nullptr;
    char pattern[DIR_PATTERN_SIZE];
    int length = std::snprintf(pattern, sizeof pattern, "%s/*.*", path);
    if (length < 0 || length >= (int)sizeof pattern) return nullptr;
    ZIZdirlist* list = (ZIZdirlist*)_ZIZmem_alloc(sizeof(ZIZdirlist));
    list->search = FindFirstFileA(pattern, &list->entry);
    if (list->search == INVALID_HANDLE_VALUE) {
        ZIZfree(list);
        return nullptr;
    }
    list->first = 1;
    return list;
}

const char* ZIZdir_next(ZIZdirlist* list) {
    if (list == nullptr) return nullptr;
    if (list->first) {
        list->first = 0;
        return list->entry.cFileName;
    }
    if (!FindNextFileA(list->search, &list->entry)) return nullptr;
    return list->entry.cFileName;
}

void ZIZdir_close(ZIZdirlist* list) {
    if (list == nullptr) return;
    (void)FindClose(list->search);
    ZIZfree(list);
}

/* ---- Saving a file ------------------------------------------------------ */

/* Copies the reason into the caller's buffer, cut to fit. */
static void give_reason(const std::string& reason, char* why, std::size_t size) {
    if (why != nullptr && size > 0) std::snprintf(why, size, "%s", reason.c_str());
}

ZIZsavefile* ZIZsave_open(const char* file, char* why, std::size_t size) {
    ZIZsavefile* save = new ZIZsavefile;
    std::string reason;
    if (!w32_save_open(&save->file, file, &reason)) {
        delete save;
        give_reason(reason, why, size);
        return nullptr;
    }
    give_reason("", why, size);
    return save;
}

std::FILE* ZIZsave_stream(ZIZsavefile* save) {
    return save != nullptr ? save->file.stream : nullptr;
}

u8 ZIZsave_close(ZIZsavefile* save, u8 written, char* why, std::size_t size) {
    if (save == nullptr) return 0;
    std::string reason;
    const bool ok = w32_save_close(&save->file, written != 0, &reason);
    const int err = errno;
    delete save;
    give_reason(reason, why, size);
    errno = err;
    return ok ? 1 : 0;
}

/* ---- Wait cursor -------------------------------------------------------- */

std::intptr_t ZIZcursor_set(std::intptr_t which) {
    if (which == ZIZ_CURSOR_WAIT) {
        HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
        s_services.wait_cursor = (std::intptr_t)wait;
        if (wait != nullptr) s_services.remembered = (std::intptr_t)SetCursor(wait);
        return s_services.remembered;
    }
    if (which == ZIZ_CURSOR_RESTORE) {
        if (s_services.remembered != 0)
            s_services.remembered = (std::intptr_t)SetCursor((HCURSOR)s_services.remembered);
        return s_services.remembered;
    }
    s_services.remembered = (std::intptr_t)SetCursor((HCURSOR)which);
    return s_services.remembered;
}

/* ---- Strings and colours ------------------------------------------------ */

char* ZIZstring_lower(char* text) {
    if (text == nullptr) return nullptr;
    for (char* c = text; *c != '\0'; c++)
        *c = (char)std::tolower((unsigned char)*c);
    return text;
}

unsigned ZIZcolor_to12(int rgb24) {
    unsigned c = (unsigned)rgb24;
    return ((c >> 12) & 0xF00u) | ((c >> 8) & 0x0F0u) | ((c >> 4) & 0x00Fu);
}

unsigned ZIZcolor_from12(int rgb12) {
    unsigned c = (unsigned)rgb12;
    unsigned r = (c >> 8) & 0xFu, g = (c >> 4) & 0xFu, b = c & 0xFu;
    return ((r * 17u) << 16) | ((g * 17u) << 8) | (b * 17u);
}

void ZIZnop() {}
