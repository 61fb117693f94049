/* core/startup.h: the engine's program entry (the public ZIZstartup and
 * ZIZstartup_trimmed are in ziz/settings.h) and what the rest of the engine
 * asks of it.
 */
#ifndef CORE_STARTUP_H
#define CORE_STARTUP_H

#include "ziz/settings.h" // ZIZmainfn

/* The shared body of both program entries: argv from the command line
 * (argv[0] "ziz"), the instance handle remembered, then main run with the
 * started byte set. Returns main's result. */
int _ZIZwinmain(void* instance, void* previous, char* cmdline, int show, ZIZmainfn main);

/* Number of words of cmdline separated by runs of blanks (spaces, tabs).
 * Null gives 0. */
int _ZIZcmdline_count(const char* cmdline);

/* Stores a pointer to each word of cmdline in argv[1], argv[2], ... and
 * ends each word in place. argv must hold _ZIZcmdline_count + 1 entries. */
void _ZIZcmdline_split(char** argv, char* cmdline);

/* The instance handle that the engine's entry remembered (null without it);
 * the window layer registers its window classes with it. */
void* _ZIZstartup_instance();

/* 1 while the program's main runs under the engine's own entry. */
int _ZIZstartup_running();

/* Ends the program as the engine's entry does on a quit message: main is
 * not resumed and the entry's result is 1, so the process ends with status
 * 1. The message pump calls it on WM_QUIT while _ZIZstartup_running() is 1
 * (the entry cannot be returned to from inside a frame). */
[[noreturn]] void _ZIZstartup_quit();

/* Frees the entry's argv and clears the start-up state. For tests. */
void _ZIZstartup_reset();

#endif
