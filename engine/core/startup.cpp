/* core/startup.cpp: the engine's program entry. The command line is split
 * into a writable argv (argv[0] "ziz"), the instance handle is kept for the
 * window layer, and the program's main runs with the started byte set.
 */
#include "core/startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ziz/services.h" // _ZIZmem_calloc, ZIZfree

/* ---- Module state ------------------------------------------------------- */

/* The entry's state. Process-wide: one program entry per process;
 * _ZIZstartup_reset clears it (tests only). */
static struct {
    int argc;       /* the entry's argument count */
    char** argv;    /* the entry's arguments, null-ended */
    void* instance; /* the entry's instance handle */
    int running;    /* 1 while main runs under the entry */
} STARTUP;

/* ---- Module functions ------------------------------------------------------ */

static bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

int _ZIZcmdline_count(const char* cmdline) {
    if (cmdline == nullptr) return 0;
    int count = 0;
    for (const char* c = cmdline; *c != '\0'; c++)
        if (!is_blank(*c) && (c == cmdline || is_blank(c[-1]))) count++;
    return count;
}

void _ZIZcmdline_split(char** argv, char* cmdline) {
    if (argv == nullptr || cmdline == nullptr) return;
    int index = 1;
    char* c = cmdline;
    while (*c != '\0') {
        while (is_blank(*c))
            c++;
        if (*c == '\0') break;
        argv[index++] = c;
        while (*c != '\0' && !is_blank(*c))
            c++;
        if (*c != '\0') *c++ = '\0';
    }
}

int _ZIZwinmain(void* instance, void* previous, char* cmdline, int show, ZIZmainfn main) {
    (void)previous;
    (void)show;
    // argv[0] must be writable like every other argument.
    static char program[] = "ziz";
    int argc = _ZIZcmdline_count(cmdline) + 1;
    char** argv = (char**)_ZIZmem_calloc((std::size_t)argc + 1, sizeof(char*));
    argv[0] = program;
    _ZIZcmdline_split(argv, cmdline);
    argv[argc] = nullptr;
    ZIZfree(STARTUP.argv);
    STARTUP.argc = argc;
    STARTUP.argv = argv;
    STARTUP.instance = instance;
    if (main == nullptr) return 0;
    STARTUP.running = 1;
    int result = main(argc, argv);
    STARTUP.running = 0;
    return result;
}

int ZIZstartup(void* instance, void* previous, char* cmdline, int show, ZIZmainfn main) {
    return _ZIZwinmain(instance, previous, cmdline, show, main);
}

int ZIZstartup_trimmed(void* instance, void* previous, char* cmdline, int show, ZIZmainfn main) {
    if (cmdline != nullptr) {
        std::size_t length = std::strlen(cmdline);
        while (length > 0 && std::isspace((unsigned char)cmdline[length - 1]))
            cmdline[--length] = '\0';
    }
    return _ZIZwinmain(instance, previous, cmdline, show, main);
}

void* _ZIZstartup_instance() {
    return STARTUP.instance;
}

int _ZIZstartup_running() {
    return STARTUP.running;
}

void _ZIZstartup_quit() {
    std::fflush(nullptr);
    std::exit(1);
}

void _ZIZstartup_reset() {
    ZIZfree(STARTUP.argv);
    STARTUP.argc = 0;
    STARTUP.argv = nullptr;
    STARTUP.instance = nullptr;
    STARTUP.running = 0;
}
