/* win32/system.h: the files-and-system part of the Win32 subset the engine
 * calls, over POSIX:
 *   GetPrivateProfileStringA  settings-file lookup (our own INI reader)
 *   FindFirstFileA, FindNextFileA, FindClose
 *                             directory listing with wildcards
 *   GetModuleFileNameA        the program's path, from /proc/self/exe
 *   Sleep                     suspends the thread (replaceable by tests)
 *   CloseHandle               closes a file or device handle
 *   GlobalMemoryStatusEx      the machine's physical memory, from /proc/meminfo
 * the regular-file open w32_fopen_regular, the one save routine of every
 * file the program writes (w32_save_open, w32_save_close), and the engine
 * clock, w32_clock: monotonic milliseconds, never CPU time.
 *
 * Meanings the callers keep: profile lookups compare section and key names
 * ignoring case and accept LF and CRLF lines; a wildcard pattern "*.*" lists
 * every entry (names with or without a dot, "." and ".." included), matching
 * ignores case; a search that finds nothing fails with INVALID_HANDLE_VALUE.
 * Paths may use '/' or '\' before the last component of a pattern.
 */
#ifndef WIN32_SYSTEM_H
#define WIN32_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "win32/wintypes.h"

typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* HMODULE;

/* Longest path, terminator included; the size of a find record's name. */
#define MAX_PATH 260

#define INVALID_HANDLE_VALUE ((HANDLE)(std::intptr_t)-1)

/* One directory entry as a search hands it out. */
struct WIN32_FIND_DATAA {
    char cFileName[MAX_PATH]; /* entry name without directory, terminated */
};

/* ---- Settings-file lookup ----------------------------------------------- */

/* Copies the value of key in [section] of the INI file at path into buffer
 * (at most size - 1 characters and a terminator) and returns the characters
 * copied. Section and key names match ignoring case; the first match wins;
 * blanks around names and values are dropped, as is one pair of matching
 * quotes around a value; lines starting ';' are comments.
 * When the file, section or key is missing, the default (null: "") is
 * copied instead. A null section lists every section name instead, each
 * terminated, the list ended by an extra terminator; the result is the
 * length without that last terminator (size - 2 when cut short). A null key
 * gives the default. A null buffer or size 0 gives 0. A path without a
 * directory names a file in the current directory. */
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer,
                               DWORD size, LPCSTR path);

/* Largest settings file read: 1 MiB, far past any real one (a few hundred
 * bytes). A larger file is taken as no settings file at all, so a huge or
 * runaway file can neither stall the start nor fill the memory. */
#define W32_PROFILE_MAX (1024 * 1024)

/* Reads the settings file at path once and serves the lookups of that path
 * from the copy until w32_profile_release, so a caller that reads many keys
 * reads the file once, and all its keys from the same version of it. */
void w32_profile_hold(LPCSTR path);
void w32_profile_release();

/* ---- Reading files ------------------------------------------------------ */

/* Opens path for reading (mode "r" or "rb") when it names a regular file,
 * else null: a FIFO would block the opener until a writer comes, a device
 * or a directory never ends or reads as an error. The open itself never
 * waits. */
[[nodiscard]] std::FILE* w32_fopen_regular(const char* path, const char* mode);

/* ---- Saving files ------------------------------------------------------- */

/* A save in progress: w32_save_open makes the temporary file, the caller
 * writes its bytes to stream, w32_save_close puts the file in its place. */
struct W32SaveFile {
    std::FILE* stream = nullptr; /* where the caller writes; null when not open */
    std::string name;            /* the name as given, for the messages */
    std::string target;          /* the file the name stands for, links followed */
    std::string temp;            /* the temporary file beside the target */
};

/* Starts a save of name. Symbolic links are followed to the file they stand
 * for (at most W32_SAVE_MAX_LINKS, a relative one from its own directory),
 * so the link stays and its file gets the save. A file that exists there
 * and is not a regular file (a FIFO, a device, a directory) is refused and
 * never opened, so nothing blocks and nothing is written into it. The bytes
 * go to a new temporary file beside the target, with the target's
 * permissions when it exists and otherwise those any new file would get.
 * False, with nothing changed, errno set and *why (when given) the reason
 * "Can't save to '<name>': <why>", when the save cannot begin; errno is
 * EINVAL only for a name that is not a regular file. */
[[nodiscard]] bool w32_save_open(W32SaveFile* save, const char* name, std::string* why);

/* Ends a save begun by w32_save_open. When written (the caller's writes all
 * succeeded) and the flush, the sync to the disk, the close and the rename
 * over the target all succeed, the new file takes the target's place: true.
 * Otherwise the temporary file is removed and the target is left byte for
 * byte as it was: false with errno set and *why (when given) the reason
 * "Can't save to '<name>': <system error text>". The stream is closed
 * either way. */
bool w32_save_close(W32SaveFile* save, bool written, std::string* why);

/* Most symbolic links a save follows from its name to its file. */
#define W32_SAVE_MAX_LINKS 40

/* ---- Directory listing -------------------------------------------------- */

/* Starts a search for the entries matching pattern (directory, then a last
 * component with '*' and '?'), fills data with the first match and returns
 * the search handle; INVALID_HANDLE_VALUE when the directory cannot be read
 * or nothing matches. Matches come in byte order of their names. */
[[nodiscard]] HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);

/* Fills data with the next match; FALSE at the end (and after it). */
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);

/* Ends a search and frees its handle; FALSE for a null or invalid handle. */
BOOL FindClose(HANDLE search);

/* The match the searches use: '*' any run, '?' one character, case
 * ignored; a pattern ending ".*" also matches a name without any dot.
 * False for null. */
bool w32_wildcard_match(const char* pattern, const char* name);

/* ---- Handles ----------------------------------------------------------- */

/* Closes a file or device handle of the layer. Such a handle carries the
 * POSIX file descriptor as its value, so INVALID_HANDLE_VALUE is -1. FALSE
 * for INVALID_HANDLE_VALUE or a descriptor that is not open. */
BOOL CloseHandle(HANDLE handle);

/* ---- Program and thread ------------------------------------------------- */

/* Copies the program's full path into buffer (module must be null: the
 * program itself). Returns the characters copied; when the path does not
 * fit it is cut to size - 1 characters and size is returned. 0 on failure
 * or for a non-null module. */
[[nodiscard]] DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

/* Suspends the thread for that many milliseconds (or calls the test sleep
 * installed with w32_set_time_hooks). */
void Sleep(DWORD milliseconds);

/* ---- Memory ------------------------------------------------------------ */

/* The physical memory of the machine, in bytes. dwLength must hold the
 * record's size, as every caller sets it. */
struct MEMORYSTATUSEX {
    DWORD dwLength;
    std::uint64_t ullTotalPhys; /* installed */
    std::uint64_t ullAvailPhys; /* what programs can still take without swapping */
};

/* Fills status; FALSE for null or a wrong dwLength, or when the system does
 * not tell. Available memory is the kernel's estimate (MemAvailable: free
 * memory plus caches it can drop), or free pages on kernels without it. */
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

/* TEST HOOK: makes GlobalMemoryStatusEx report that many bytes available
 * (and at least as many installed); 0 restores the real figures. */
void w32_set_available_memory(std::uint64_t bytes);

/* ---- Pages mapped by themselves ------------------------------------------ */

/* Bytes of the boundary and the unit of w32_map_pages: one huge page. */
#define W32_MAP_UNIT (2u * 1024u * 1024u)

/* A zero-filled, readable and writable mapping of bytes (a multiple of
 * W32_MAP_UNIT) on a W32_MAP_UNIT boundary, outside the C library's heap,
 * advised to be made of huge pages so a large table is filled with a few
 * faults instead of one a page (only advice: without huge pages it is
 * filled page by page). Null when the system has no room. */
void* w32_map_pages(std::size_t bytes);

/* Gives back a mapping of w32_map_pages, with the bytes it was asked for. */
void w32_unmap_pages(void* start, std::size_t bytes);

/* ---- Engine clock ------------------------------------------------------- */

/* Milliseconds of a monotonic clock since the layer first read it (so the
 * first reading is 0 or a little more; never negative; unaffected by changes
 * of the wall-clock time). Calls the test clock when one is installed. */
std::int64_t w32_clock();

/* TEST HOOK: replaces the clock and the sleep together (so a driver that
 * waits seconds through Sleep sees its clock move at once). Either may be
 * null, which restores the real one. */
void w32_set_time_hooks(std::int64_t (*clock)(), void (*sleep)(DWORD milliseconds));

#endif
