/* app/ui/kelconfp.h: the conversion notice (161 "Confirm Path"), which
 * tells the designer where an image converted to Targa will be written and
 * lets them choose another place. */
#ifndef APP_UI_KELCONFP_H
#define APP_UI_KELCONFP_H

#include "xvt/xvttypes.h"

#include <cstddef>

/* The notice's handler. Its data is a confirm_path_rec. "Change" closes the
 * notice and asks for a file (the path proposed, the project's image
 * directory as the start); a confirmed choice becomes the path, a confirmed
 * empty name (or a directory) makes it empty, cancelling keeps it. "OK"
 * keeps the path and closes. Both put the final path into field 2 of the
 * Texture window when it is open. */
long confirm_path_eh(xvt_win win, xvt_event* ev);

/* What texture_convert_notice hands the notice. */
struct confirm_path_rec {
    const char* message; /* text 3 */
    char* path;          /* text 4; the caller's buffer, rewritten by Change */
    std::size_t size;    /* bytes of path, terminator included */
};

/* Shows the notice modally with message and path (a buffer of path_size
 * bytes holding a string); afterwards path holds what the notice left
 * there. When the notice cannot be made: the error "Can't open dialog",
 * path untouched. */
void texture_convert_notice(const char* message, char* path, std::size_t path_size);

#endif
