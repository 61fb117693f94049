/* core/settings.h: engine-internal side of the settings file and the
 * start-up helpers (see ziz/settings.h for the public operations): the
 * settings-file search, the command-line resource table, the option matcher,
 * the command-line splitter and the start-up state that the window layer
 * reads (instance handle, whether the engine's own entry runs main).
 */
#ifndef CORE_SETTINGS_H
#define CORE_SETTINGS_H

#include "ziz/settings.h"

/* Size of the settings-file path buffer, terminator included: a name whose
 * path would not fit is refused with "Path to initialization file is too
 * long\n". */
#define ZIZ_INIPATH_SIZE 128

/* Most command-line resources kept; each further one is refused with "Too
 * many command line arguments\n". */
#define ZIZ_MAX_RESOURCES 40

/* Size of the buffer each settings key is read into, terminator included;
 * longer values are cut. */
#define ZIZ_RESVALUE_SIZE 132

/* Builds the settings-file path for name: the whole name followed by
 * ".ini" (a program on this platform has no extension, so nothing is cut).
 * Returns 1 when the file opens for reading, or when the profile lookup finds
 * a section in it; 0 otherwise, and 0 with the warning "Path to
 * initialization file is too long\n" when the path would not fit. A name
 * without a directory that is found in the current directory gets the path
 * "./" + name + ".ini". The path is kept (_ZIZres_inipath) even on 0. Null
 * gives 0. */
[[nodiscard]] int _ZIZres_findini(const char* name);

/* The settings-file path built last ("" before the first build). */
const char* _ZIZres_inipath();

/* The value of key: the command-line resource of that name when there is
 * one, else the profile lookup of section and key in the file at path (the
 * default when absent). At most size - 1 characters and a terminator go into
 * buffer. Returns the length copied. */
int _ZIZres_get(const char* section, const char* key, const char* fallback, char* buffer, int size,
                const char* path);

/* The value of the first stored resource named key, copied into buffer (at
 * most size - 1 characters and a terminator); returns its length, 0 when
 * there is none (buffer then holds ""). */
int _ZIZargs_getresource(const char* key, char* buffer, int size);

/* Appends a resource (both strings are copied). The 41st and later are
 * refused with the warning "Too many command line arguments\n". */
void _ZIZargs_addresource(const char* name, const char* value);

/* Takes argv[index + 1] as the program name (copied) and removes argv[index]
 * and argv[index + 1], the rest closing up; *argc shrinks by 2 and
 * argv[*argc] becomes null. The caller guarantees index + 1 < *argc. */
void _ZIZargs_takename(int index, int* argc, char** argv);

/* Matches one argv entry against the option table (exact comparison). A
 * flag option stores its resource with the table's value and gives 1; an
 * option with a value stores it with entry[1] and gives 2; no match gives 0.
 * An option that needs a value but is the last argument stores nothing and
 * gives 1 (the option alone is used). Used entries are set to null; entry[1]
 * must be readable (argv is null-terminated). */
int _ZIZargs_matchoption(char** entry);

/* The program name taken by ZIZargs_parse, or null. */
const char* _ZIZargs_programname();

/* 0 when a and b are equal ignoring case; non-zero otherwise (also when
 * either is null). */
int _ZIZstr_caseequal(const char* a, const char* b);

/* The values of the environment variables ZIZMODELS and ZIZIMAGES, or null
 * when unset. */
const char* _ZIZenv_models();
const char* _ZIZenv_images();

/* Frees the program name and the resources and clears the settings path and
 * the start-up state (_ZIZstartup_reset). For tests. */
void _ZIZsettings_reset();

#endif
