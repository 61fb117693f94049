/* xvt/xvtfile.h: directories and file records as the file dialogs and
 * the help files take them.
 *
 * Provides:
 *   xvt_dir, xvt_file_spec
 *   xvt_dir_from_str, xvt_dir_to_str, xvt_dir_get_default
 *
 * Meanings kept for the callers: a directory record always names a directory
 * that existed when it was made, as an absolute path with '/' separators and
 * no trailing '/' (except the root itself). Converting a text that names no
 * directory fails, so callers can report "failed to find directory".
 */
#ifndef XVT_XVTFILE_H
#define XVT_XVTFILE_H

#include <type_traits>

/* Longest directory path, file name and file type, terminating zero
 * included. */
#define XVT_PATH_MAX 1024
#define XVT_NAME_MAX 256
#define XVT_TYPE_MAX 16

struct xvt_dir {
    char path[XVT_PATH_MAX];
};
static_assert(std::is_trivial_v<xvt_dir>);

/* A file: its directory, its type (the extension without '.', "" for any)
 * and its name (with extension). */
struct xvt_file_spec {
    xvt_dir dir;
    char type[XVT_TYPE_MAX];
    char name[XVT_NAME_MAX];
};
static_assert(std::is_trivial_v<xvt_file_spec>);

/* Makes a directory record from text: "" is the current directory, a
 * relative path counts from it. False, leaving dir alone, when the text
 * names no existing directory or is too long. */
bool xvt_dir_from_str(const char* text, xvt_dir* dir);

/* Writes the directory's path into buf of size bytes; false, writing
 * nothing, when it does not fit. */
bool xvt_dir_to_str(const xvt_dir* dir, char* buf, int size);

/* The default directory: the current directory. */
bool xvt_dir_get_default(xvt_dir* dir);

#endif
