/* xvt/xvtprops.h: reading the property lists that configure the
 * custom-control kit (xvtcust.h). Internal to platform/xvt; needs no Qt.
 *
 * Provides:
 *   xvtprops_list, xvtprops_pair, xvtprops_button   a list, read
 *   xvtprops_parse                                  lines -> list
 *   xvtprops_find, xvtprops_bool, xvtprops_int,
 *   xvtprops_color, xvtprops_picture                reading values
 *
 * THE LINES (the meaning of each key is the kit's, see xvtcust.h):
 *   line 1            the title, or "#n" naming picture resource n; may be
 *                     empty
 *   KEY=value         a property; value may be written in double quotes,
 *                     which are taken off (no escapes inside)
 *   KEY               a switch (AUTOSIZE, AUTOSIZED, SCALED)
 *   SEPARATOR         a gap between toolbar buttons
 *   PICBUTN=id,picture,"description"    a toolbar picture button
 *   TOGLBUTN=id,picture,"description"   a toolbar picture toggle button
 *   /\* text *\/      a comment line (slash-star ... star-slash)
 *   empty lines after the first are ignored.
 * Keys are upper case letters, digits and '_'. Blanks around a line, a key
 * and a value are ignored, those inside quotes kept. Numbers are decimal
 * integers; ids and pictures lie in 0..32767.
 *
 * What the reader promises for bad input: a line that breaks these rules, a
 * key given twice, more than XVTPROPS_LINES_MAX lines or a line longer than
 * XVTPROPS_LINE_MAX bytes refuses the whole list with the line number and a
 * reason; nothing is read past the lines given.
 */
#ifndef XVT_XVTPROPS_H
#define XVT_XVTPROPS_H

#include "xvt/xvttypes.h"

#include <string>
#include <vector>

/* Most lines of a list and bytes of a line (far beyond the program's
 * 35-line toolbar). */
#define XVTPROPS_LINES_MAX 512
#define XVTPROPS_LINE_MAX 512

/* Kinds of toolbar entries. */
enum { XVTPROPS_PICBUTN = 1, XVTPROPS_TOGLBUTN = 2, XVTPROPS_SEPARATOR = 3 };

struct xvtprops_pair {
    std::string key;   /* e.g. "FILL_COLOR" */
    std::string value; /* quotes taken off; "" for a switch */
    bool is_switch;    /* written without '=' */
};

struct xvtprops_button {
    int kind;         /* XVTPROPS_PICBUTN, _TOGLBUTN or _SEPARATOR */
    long id;          /* buttons: the id notifications carry */
    long picture;     /* buttons: picture resource */
    std::string desc; /* buttons: the description, quotes taken off */
};

struct xvtprops_list {
    std::string first;                    /* line 1 as written, blanks trimmed */
    std::vector<xvtprops_pair> pairs;     /* properties and switches, in order */
    std::vector<xvtprops_button> buttons; /* toolbar entries, in order */
};

/* Reads count lines into out. False, with the reason ("line 4: ...") in
 * *why, for a list that breaks the rules above. */
[[nodiscard]] bool xvtprops_parse(const char* const* lines, int count, xvtprops_list* out,
                                  std::string* why);

/* The pair with key, or null. */
const xvtprops_pair* xvtprops_find(const xvtprops_list& list, const char* key);

/* Values: TRUE or FALSE (any case); a decimal integer in lo..hi; a colour
 * name (BLACK, WHITE, RED, GREEN, BLUE, CYAN, MAGENTA, YELLOW, GRAY or
 * GREY, LTGRAY, DKGRAY; any case); "#n" with n in 0..32767. Each answers
 * false, leaving *out alone, for a value of another shape. */
[[nodiscard]] bool xvtprops_bool(const std::string& value, bool* out);
[[nodiscard]] bool xvtprops_int(const std::string& value, long lo, long hi, long* out);
[[nodiscard]] bool xvtprops_color(const std::string& value, xvt_color* out);
[[nodiscard]] bool xvtprops_picture(const std::string& value, long* out);

#endif
