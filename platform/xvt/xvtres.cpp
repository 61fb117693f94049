/* xvt/xvtres.cpp: reading window and menu-bar definitions. The format is
 * described in xvtres.h.
 *
 * Provides: xvt_res_get_win_def, xvt_res_free_win_def; xvtres_parse_window,
 * xvtres_parse_menubar, xvtres_load_window, xvtres_load_menubar,
 * xvtres_last_error.
 *
 * Definitions are part of the program, yet they are parsed as if hostile:
 * every field is checked, every text bounded, and a broken file is refused as
 * a whole, so a typing mistake in a definition shows up as a window that
 * cannot be created (with a reason to read) rather than as a half-built one.
 */
#include "xvt/xvtres.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

/* Largest definition file read, and longest line: far beyond any window of
 * the program, small enough that a wrong file cannot make us work long. */
static const std::size_t RES_FILE_MAX = 256 * 1024;
// Measured in bytes, after the line end and a CR before it are taken off.
static const std::size_t RES_LINE_MAX = 1024;
/* Menus nest no deeper than this (the program's deepest is 3). */
static const int RES_MENU_DEPTH_MAX = 8;
/* Ids of controls and menu items, and resource ids, fit a 16-bit field. */
static const long RES_ID_MAX = 32767;

/* Why the last parse failed; one per process (single GUI thread). */
static struct { std::string error; } s_res;

/* One word or quoted text of a line. */
struct Token {
    // Kept apart from the text so that a quoted word is never taken for a keyword: "disabled" in
    // quotes is a text, without them an option.
    bool quoted;
    // Without the quotes and with the escapes already replaced.
    std::string text;
};

/* A line cut into tokens, with its number for messages. */
struct Line {
    // Counted from 1 over all lines of the text, including the empty ones and comments that
    // split_lines leaves out, so it matches what an editor shows.
    int number;
    std::vector<Token> tokens;
};

static bool fail(int line, const std::string& why) {
    s_res.error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
    return false;
}

/* Reads a quoted text starting at s[i] == '"'; leaves i after the closing
 * quote. */
static bool read_quoted(const std::string& s, std::size_t& i, int line, std::string& out) {
    // The first ++i steps over the opening quote. Running off the end of the line, also right
    // after a backslash, leaves the loop and reports an unterminated text, so a text cannot span
    // lines.
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\') {
            if (++i >= s.size()) break;
            switch (s[i]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                return fail(line, std::string("unknown escape '\\") + s[i] + "'");
            }
            // The loop's own ++i then steps over the escape letter. For a\nb the backslash and the
            // n give one line feed, and reading goes on at b.
            continue;
        }
        // Tabs may stand in a text as they are; a line feed has to be written as an escape. The
        // cast keeps UTF-8 bytes above 127 from looking negative and being refused as control
        // characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return fail(line, "control character in text");
        out += c;
    }
    return fail(line, "unterminated text");
}

/* Cuts one line into tokens; drops comments. */
static bool tokenize(const std::string& s, int number, Line& out) {
    out.number = number;
    out.tokens.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#') {
            // A '#' begins a comment wherever it stands outside quotes, even directly after a
            // word, so no unquoted word can contain one.
            break;
        } else if (c == '"') {
            Token t{true, {}};
            if (!read_quoted(s, i, number, t.text)) return false;
            // Catches a forgotten blank, as in "OK"disabled, where the text and the option would
            // otherwise run together unnoticed.
            if (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '#')
                return fail(number, "text must be followed by a blank");
            out.tokens.push_back(std::move(t));
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return fail(number, "control character");
        } else {
            Token t{false, {}};
            // A quote ends a word too, so title"Main" gives the word title and then the text Main.
            // The first character is none of these stops, so the loop takes at least one and the
            // outer loop moves on.
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '#' && s[i] != '"')
                t.text += s[i++];
            out.tokens.push_back(std::move(t));
        }
    }
    return true;
}

/* Splits the text into tokenized lines, skipping empty ones. */
static bool split_lines(const char* text, std::size_t len, std::vector<Line>& out) {
    // Lines holding only blanks or a comment give no tokens and are dropped. The parsers rely on
    // this: they read tokens[0] of each line without checking that there is one.
    out.clear();
    if (text == nullptr) return fail(0, "no text");
    if (len > RES_FILE_MAX) return fail(0, "definition larger than 256 KiB");
    std::size_t start = 0;
    int number = 0;
    while (start < len) {
        std::size_t end = start;
        while (end < len && text[end] != '\n')
            ++end;
        ++number;
        std::string s(text + start, end - start);
        // Files with CR LF line ends read the same as those with LF alone.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        if (s.size() > RES_LINE_MAX) return fail(number, "line longer than 1024 bytes");
        // The string was built from a length, so it can hold zero bytes. Refusing them here means
        // a token's text ends where its C string ends, which text_of and number_of rely on when
        // they use c_str().
        if (s.find('\0') != std::string::npos) return fail(number, "zero byte");
        Line line;
        if (!tokenize(s, number, line)) return false;
        if (!line.tokens.empty()) out.push_back(std::move(line));
        // Steps over the line feed. A last line without one puts start past len, which ends the
        // loop as well.
        start = end + 1;
    }
    return true;
}

/* A decimal integer within lo..hi from an unquoted token. */
static bool number_of(const Token& t, long lo, long hi, int line, const char* what, long* out) {
    const std::string& s = t.text;
    // Eleven characters hold a sign and ten digits, far more than the 16-bit limits used in this
    // file need. Quoted numbers are refused, and so is a lone '-', since a digit must follow it.
    bool ok = !t.quoted && !s.empty() && s.size() <= 11;
    std::size_t i = (ok && s[0] == '-') ? 1 : 0;
    ok = ok && i < s.size();
    for (std::size_t k = i; ok && k < s.size(); ++k)
        ok = s[k] >= '0' && s[k] <= '9';
    if (!ok) return fail(line, std::string(what) + " is not a number: '" + s + "'");
    // strtol clamps a value that does not fit a long to its largest or smallest value, so the
    // range check below still refuses it. *out is written only when both checks pass.
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < lo || v > hi) return fail(line, std::string(what) + " out of range: " + s);
    *out = v;
    return true;
}

/* Copies a quoted token into a bounded field. */
static bool text_of(const Token& t, char* dst, std::size_t size, int line, const char* what) {
    if (!t.quoted) return fail(line, std::string(what) + " must be quoted text");
    // The 1 is for the terminating zero: a field of 256 bytes takes 255 bytes of text. A longer
    // text is refused and not cut, so the definition's author gets to know of it.
    if (t.text.size() + 1 > size)
        return fail(line,
                    std::string(what) + " longer than " + std::to_string(size - 1) + " bytes");
    std::memcpy(dst, t.text.c_str(), t.text.size() + 1);
    return true;
}

static bool is_word(const Token& t, const char* w) {
    return !t.quoted && t.text == w;
}

// XVT_W_NONE is the answer for an unknown word; parse_control turns it into an error, so no
// control of that type gets into a table.
static int control_kind(const std::string& w) {
    static const struct {
        const char* word;
        int type;
    } KINDS[] = {
        {"button", XVT_W_BUTTON}, {"check", XVT_W_CHECK},     {"radio", XVT_W_RADIO},
        {"edit", XVT_W_EDIT},     {"text", XVT_W_TEXT},       {"group", XVT_W_GROUP},
        {"list", XVT_W_LIST},     {"hscroll", XVT_W_HSCROLL}, {"vscroll", XVT_W_VSCROLL},
    };
    for (const auto& k : KINDS)
        if (w == k.word) return k.type;
    return XVT_W_NONE;
}

/* Options after a control's text. */
static bool control_options(const Line& l, std::size_t i, xvt_res_entry& e) {
    // Options may come in any order, and one given again replaces the earlier value. Those with an
    // argument advance i themselves to reach it, then check that the line has not ended. An option
    // not given leaves its field at zero.
    const auto& t = l.tokens;
    for (; i < t.size(); ++i) {
        if (is_word(t[i], "disabled")) {
            e.flags |= XVT_RES_DISABLED;
        } else if (is_word(t[i], "invisible")) {
            e.flags |= XVT_RES_INVISIBLE;
        } else if (is_word(t[i], "checked")) {
            // The type must be set before the options are read, as this test and those for limit
            // and align depend on it.
            if (e.type != XVT_W_CHECK && e.type != XVT_W_RADIO)
                return fail(l.number, "only check boxes and radio buttons can be checked");
            e.flags |= XVT_RES_CHECKED;
        } else if (is_word(t[i], "data0") || is_word(t[i], "data1")) {
            int k = t[i].text == "data0" ? 0 : 1;
            if (++i >= t.size()) return fail(l.number, "data string missing");
            if (!text_of(t[i], e.data[k], sizeof e.data[k], l.number, "data string")) return false;
        } else if (is_word(t[i], "limit")) {
            if (e.type != XVT_W_EDIT) return fail(l.number, "only edit fields have a limit");
            if (++i >= t.size()) return fail(l.number, "limit missing");
            long n = 0;
            // The smallest limit is 1, so a limit of 0 in an entry means that the line gave none.
            if (!number_of(t[i], 1, RES_ID_MAX, l.number, "limit", &n)) return false;
            e.limit = static_cast<int>(n);
        } else if (is_word(t[i], "align")) {
            if (e.type != XVT_W_TEXT) return fail(l.number, "only static texts have an alignment");
            if (++i >= t.size()) return fail(l.number, "alignment missing");
            if (is_word(t[i], "left"))
                e.align = XVT_ALIGN_LEFT;
            else if (is_word(t[i], "center"))
                e.align = XVT_ALIGN_CENTER;
            else if (is_word(t[i], "right"))
                e.align = XVT_ALIGN_RIGHT;
            else
                return fail(l.number, "unknown alignment '" + t[i].text + "'");
        } else {
            return fail(l.number, "unknown control option '" + t[i].text + "'");
        }
    }
    return true;
}

/* control <kind> <id> <left> <top> <right> <bottom> ["<text>"] [options] */
static bool parse_control(const Line& l, xvt_res_entry& e) {
    const auto& t = l.tokens;
    if (t.size() < 7) return fail(l.number, "control needs kind, id and rectangle");
    e = xvt_res_entry{};
    // A quoted kind is replaced by empty text, which matches no word in the table, so it is
    // reported as unknown.
    e.type = control_kind(t[1].quoted ? std::string() : t[1].text);
    if (e.type == XVT_W_NONE) return fail(l.number, "unknown control kind '" + t[1].text + "'");
    long id = 0, left = 0, top = 0, right = 0, bottom = 0;
    if (!number_of(t[2], 0, RES_ID_MAX, l.number, "control id", &id) ||
        !number_of(t[3], -32768, 32767, l.number, "left", &left) ||
        !number_of(t[4], -32768, 32767, l.number, "top", &top) ||
        !number_of(t[5], -32768, 32767, l.number, "right", &right) ||
        !number_of(t[6], -32768, 32767, l.number, "bottom", &bottom))
        return false;
    // Equal edges are allowed: a rectangle may have no width or no height.
    if (right < left || bottom < top)
        return fail(l.number, "rectangle with right before left or bottom above top");
    e.id = id;
    // The definition gives left, top, right, bottom, but xvt_rect is filled with top first. For
    // "10 20 110 44" the fields become 20, 10, 44, 110. The casts lose nothing, because each value
    // was checked against the 16-bit range above.
    e.rect = xvt_rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
    // The text may be left out (scroll bars and lists show none).
    if (t.size() == 7 || !t[7].quoted) return control_options(l, 7, e);
    if (!text_of(t[7], e.text, sizeof e.text, l.number, "control text")) return false;
    // Token 7 was the text, so the options begin at 8; without a text they begin at 7.
    return control_options(l, 8, e);
}

/* The header statements of a window definition. */
static bool parse_header(const Line& l, xvt_res_entry& w, bool* have_size) {
    const auto& t = l.tokens;
    // A quoted first token becomes empty text here and falls through to the unknown statement
    // error.
    const std::string& key = t[0].quoted ? std::string() : t[0].text;
    if (key == "title") {
        if (t.size() != 2) return fail(l.number, "title takes one text");
        return text_of(t[1], w.text, sizeof w.text, l.number, "title");
    }
    if (key == "size") {
        long width = 0, height = 0;
        if (t.size() != 3) return fail(l.number, "size takes width and height");
        if (!number_of(t[1], 1, 32767, l.number, "width", &width) ||
            !number_of(t[2], 1, 32767, l.number, "height", &height))
            return false;
        // The window's rectangle starts at 0,0, so its bottom and right are the height and width:
        // "size 400 300" gives 0, 0, 300, 400.
        w.rect =
            xvt_rect{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
        *have_size = true;
        return true;
    }
    if (key == "menubar") {
        if (t.size() != 2) return fail(l.number, "menubar takes one id");
        // The type comes from the window statement, which is the first line, so it is known by
        // now. Children and dialogs are refused.
        if (w.type != XVT_W_DOC) return fail(l.number, "only windows have a menu bar");
        // Ids start at 1, so a menubar_id of 0 means that no menu bar was named.
        return number_of(t[1], 1, RES_ID_MAX, l.number, "menu bar id", &w.menubar_id);
    }
    if (key == "flags") {
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (is_word(t[i], "invisible"))
                w.flags |= XVT_RES_INVISIBLE;
            else if (is_word(t[i], "disabled"))
                w.flags |= XVT_RES_DISABLED;
            else
                return fail(l.number, "unknown window flag '" + t[i].text + "'");
        }
        return true;
    }
    return fail(l.number, "unknown statement '" + t[0].text + "'");
}

/* window <id> <kind> */
static bool parse_window_statement(const Line& l, xvt_res_entry& w) {
    const auto& t = l.tokens;
    if (!is_word(t[0], "window")) return fail(l.number, "a window definition begins with 'window'");
    if (t.size() != 3) return fail(l.number, "window takes an id and a kind");
    // Clears the whole entry, so that flags, title and menu bar id are zero unless a header
    // statement sets them.
    w = xvt_res_entry{};
    if (!number_of(t[1], 1, RES_ID_MAX, l.number, "window id", &w.id)) return false;
    if (is_word(t[2], "window"))
        w.type = XVT_W_DOC;
    else if (is_word(t[2], "child"))
        w.type = XVT_W_CHILD;
    else if (is_word(t[2], "dialog"))
        w.type = XVT_W_MODAL;
    else
        return fail(l.number, "unknown window kind '" + t[2].text + "'");
    return true;
}

// On success out[0] is the window and the controls follow in the order of the file. On failure out
// is empty and the reason is in s_res.error.
bool xvtres_parse_window(const char* text, std::size_t len, std::vector<xvt_res_entry>& out) {
    out.clear();
    std::vector<Line> lines;
    if (!split_lines(text, len, lines)) return false;
    if (lines.empty()) return fail(0, "empty definition");
    xvt_res_entry w;
    if (!parse_window_statement(lines[0], w)) return false;
    // Added before the header lines are read, since parse_header fills out[0] in place.
    out.push_back(w);
    bool have_size = false;
    bool in_controls = false;
    std::set<long> ids;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (is_word(l.tokens[0], "control")) {
            xvt_res_entry e;
            if (!parse_control(l, e)) {
                out.clear();
                return false;
            }
            // Insert reports whether the id was new. This holds for id 0 as well, so two controls
            // cannot share it.
            if (!ids.insert(e.id).second) {
                out.clear();
                return fail(l.number, "control id " + std::to_string(e.id) + " used twice");
            }
            in_controls = true;
            out.push_back(e);
        } else if (in_controls) {
            // Header statements must come before the first control. Clearing out does not touch l,
            // which belongs to lines, so the message can still use it.
            out.clear();
            return fail(l.number, "'" + l.tokens[0].text + "' after the first control");
        } else if (!parse_header(l, out[0], &have_size)) {
            out.clear();
            return false;
        }
    }
    // Size is the one header statement that must be there; a window without a title or flags is
    // accepted.
    if (!have_size) {
        out.clear();
        return fail(0, "size missing");
    }
    // Cleared only on success, so that xvtres_last_error does not go on reporting an older
    // failure.
    s_res.error.clear();
    return true;
}

/* One statement of a menu bar's body. */
static bool parse_menu_line(const Line& l, int* depth, std::set<long>& ids,
                            std::vector<xvtres_menu_entry>& out) {
    const auto& t = l.tokens;
    // The menu comes out as a flat list: an open entry, its contents and a close entry, with
    // submenus nested between them in the same way. *depth counts the menus still open and is
    // shared by all lines of one bar.
    xvtres_menu_entry e{};
    std::size_t flags_from = 0;
    if (is_word(t[0], "menu")) {
        if (t.size() < 2 || !text_of(t[1], e.title, sizeof e.title, l.number, "menu title"))
            return t.size() < 2 ? fail(l.number, "menu title missing") : false;
        // Counts first and checks after, so the eighth level is accepted and the ninth refused.
        if (++*depth > RES_MENU_DEPTH_MAX) return fail(l.number, "menus nested deeper than 8");
        e.kind = XVTRES_MENU_OPEN;
        flags_from = 2;
    } else if (is_word(t[0], "item")) {
        if (*depth == 0) return fail(l.number, "item outside a menu");
        if (t.size() < 3) return fail(l.number, "item takes an id and a title");
        if (!number_of(t[1], 1, RES_ID_MAX, l.number, "item id", &e.id) ||
            !text_of(t[2], e.title, sizeof e.title, l.number, "item title"))
            return false;
        // The set covers the whole bar, so an id cannot come back in another menu either.
        if (!ids.insert(e.id).second)
            return fail(l.number, "item id " + std::to_string(e.id) + " used twice");
        e.kind = XVTRES_MENU_ITEM;
        flags_from = 3;
    } else if (is_word(t[0], "separator") || is_word(t[0], "end")) {
        if (*depth == 0) return fail(l.number, "'" + t[0].text + "' outside a menu");
        if (t.size() != 1) return fail(l.number, "'" + t[0].text + "' takes nothing");
        e.kind = t[0].text == "end" ? XVTRES_MENU_CLOSE : XVTRES_MENU_SEPARATOR;
        // Cannot go below zero, as an 'end' at depth 0 was refused above.
        if (e.kind == XVTRES_MENU_CLOSE) --*depth;
        out.push_back(e);
        return true;
    } else {
        return fail(l.number, "unknown statement '" + t[0].text + "'");
    }
    for (std::size_t i = flags_from; i < t.size(); ++i) {
        // Both menus and items can be greyed, but only an item can be checked. e.kind has to be
        // set before this loop for that test to work.
        if (is_word(t[i], "greyed"))
            e.flags |= XVTRES_MENU_GREYED;
        else if (is_word(t[i], "checked") && e.kind == XVTRES_MENU_ITEM)
            e.flags |= XVTRES_MENU_CHECKED;
        else
            return fail(l.number, "unknown menu flag '" + t[i].text + "'");
    }
    out.push_back(e);
    return true;
}

bool xvtres_parse_menubar(const char* text, std::size_t len, long* id,
                          std::vector<xvtres_menu_entry>& out) {
    out.clear();
    std::vector<Line> lines;
    if (!split_lines(text, len, lines)) return false;
    if (lines.empty()) return fail(0, "empty definition");
    const Line& first = lines[0];
    long bar_id = 0;
    if (!is_word(first.tokens[0], "menubar") || first.tokens.size() != 2)
        return fail(first.number, "a menu bar definition begins with 'menubar <id>'");
    if (!number_of(first.tokens[1], 1, RES_ID_MAX, first.number, "menu bar id", &bar_id))
        return false;
    // A bar without any menu is accepted: depth stays 0 and out stays empty.
    int depth = 0;
    std::set<long> ids;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!parse_menu_line(lines[i], &depth, ids, out)) {
            out.clear();
            return false;
        }
    }
    if (depth != 0) {
        out.clear();
        return fail(0, "menu not closed with 'end'");
    }
    // The caller may pass null when it does not need the id. It is written only after the whole
    // definition was accepted.
    if (id != nullptr) *id = bar_id;
    s_res.error.clear();
    return true;
}

/* Reads a resource file into bytes; false when missing or too large. */
static bool read_resource(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(0, "no definition " + path.toStdString());
    if (f.size() > static_cast<qint64>(RES_FILE_MAX))
        return fail(0, path.toStdString() + ": definition larger than 256 KiB");
    // Asks for one byte more than allowed, so that anything too large is still seen as such by
    // split_lines. A failed read gives no bytes and is then reported as an empty definition.
    bytes = f.read(static_cast<qint64>(RES_FILE_MAX) + 1);
    return true;
}

bool xvtres_load_window(long res_id, std::vector<xvt_res_entry>& out) {
    out.clear();
    QByteArray bytes;
    if (!read_resource(QStringLiteral(":/xvt/win%1.kui").arg(res_id), bytes)) return false;
    if (!xvtres_parse_window(bytes.constData(), static_cast<std::size_t>(bytes.size()), out))
        return false;
    // A successful parse leaves at least the window entry, so out[0] exists.
    long defined = out[0].id;
    if (defined != res_id) {
        // The id in the file must be the one in its name; a file copied and not renumbered inside
        // is refused, and out is emptied as for other errors.
        out.clear();
        return fail(1, "file of window " + std::to_string(res_id) + " defines window " +
                           std::to_string(defined));
    }
    return true;
}

bool xvtres_load_menubar(long res_id, std::vector<xvtres_menu_entry>& out) {
    out.clear();
    QByteArray bytes;
    if (!read_resource(QStringLiteral(":/xvt/menu%1.kui").arg(res_id), bytes)) return false;
    long id = 0;
    if (!xvtres_parse_menubar(bytes.constData(), static_cast<std::size_t>(bytes.size()), &id, out))
        return false;
    // The same rule as for windows: file name and contents must agree on the id.
    if (id != res_id) {
        out.clear();
        return fail(1, "file of menu bar " + std::to_string(res_id) + " defines menu bar " +
                           std::to_string(id));
    }
    return true;
}

// Returns an array that the caller owns and gives back with xvt_res_free_win_def, or null with the
// reason in xvtres_last_error.
xvt_res_entry* xvt_res_get_win_def(long res_id) {
    std::vector<xvt_res_entry> entries;
    if (!xvtres_load_window(res_id, entries)) return nullptr;
    // One entry more than was read, for the end mark: a window with 3 controls takes 5 entries,
    // the window, the controls and the mark.
    xvt_res_entry* table = new xvt_res_entry[entries.size() + 1]{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        table[i] = entries[i];
    // Callers get no count, so this entry is how they find the end.
    table[entries.size()].type = XVT_W_NONE;
    return table;
}

void xvt_res_free_win_def(xvt_res_entry* def) {
    // Matches the new[] in xvt_res_get_win_def; plain delete would be undefined. Null is accepted
    // and does nothing.
    delete[] def;
}

const char* xvtres_last_error() {
    // Never null, and empty after a successful parse. The text belongs to s_res and changes with
    // the next parse, so copy it to keep it.
    return s_res.error.c_str();
}
