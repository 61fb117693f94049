/* formats/dxfscan.cpp: the DXF scanner (declared in formats/dxfparse.h).
 *
 * A pair is two lines: a group-code line (optional blanks, the decimal code
 * without leading zeros, optional blanks; the comment code 999 takes no
 * blanks) and a value line (anything up to the newline; a carriage return
 * before the newline is not part of it). Each pair becomes one token, or
 * nothing for the pairs the reader does not need. CLASSES and OBJECTS
 * sections are skipped whole in the skipping condition.
 *
 * Text that forms no pair (a code outside every known range, a tab before a
 * code, a code with a leading zero) loses its first character and scanning
 * goes on with the next one; the characters lost are counted and reported
 * once at the end of the input.
 *
 * Matching. At each place the scanner tries the rules below and takes the
 * longest match; of two matches of the same length the rule listed first
 * wins. A match, whatever its rule, longer than DXF_MATCH_MAX ends the parse.
 *
 *   rule       condition  matches                                 action
 *   OPENER     both       0 / SECTION / 2 / OBJECTS or CLASSES,   skip; line + 4
 *                         blanks around each word and empty
 *                         lines between them allowed; the words
 *                         in any case; the last line end optional
 *   ENDSEC     skipping   0 / ENDSEC (blanks and empty lines as   normal; line + 2
 *                         above, and empty lines after it)
 *   TWOLINES   skipping   any two lines (the second may end the   line + 2
 *                         input without a newline)
 *   ONELINE    skipping   one line (the newline optional)         nothing
 *   COMMENT    normal     "999", its value line                   line + 2
 *   PAIR       normal     a code line and its value line          the pair's token
 *   CHARACTER  normal     any one character                       one skipped
 *
 * A pair of a code that names no group is taken back but for its first
 * character, which counts as skipped.
 *
 * The scanner works on a window of the stream, read in large pieces through
 * the stream's own buffer (the caller may have read from it already, and
 * memory streams have no descriptor). A rule that cannot be decided within
 * the window (its text runs past the bytes read so far) asks for more:
 * the window then keeps its undecided text, doubling when that fills it,
 * and the place is tried again. So the scanner reads every byte once but
 * for the few at the window's end, and holds no more than the longest text
 * a rule had to look at. A match sure to pass DXF_MATCH_MAX ends the parse
 * as soon as that is sure: a file of one endless line is not held whole
 * (only the empty lines an opener may hold are waited for to their end). A
 * read error counts as the end of the input, where the grammar then
 * reports what is missing.
 *
 * The scanner is reentrant: its state hangs off the parser record, begun
 * afresh for each file.
 */
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/services.h"
#include "core/tokenizer.h"
#include "dxfparse.tab.hpp"
#include "formats/dxfparse.h"
#include "formats/nffread.h" // _ZIZfile_remaining

/* A rule's verdict at a place: the length of its match, or one of these.
 * TOO_LONG: undecided, but the match will be longer than DXF_MATCH_MAX
 * (its text so far already is), so no more of it need be read. */
#define NO_MATCH (-1)
#define NEED_MORE (-2)
#define TOO_LONG (-3)

/* A pair whose code names no group: scanning resumes after its first
 * character (as pair_token's result). */
#define TAKE_BACK (-2)

/* One scanner: its stream, the window and the last match. */
struct Scanner {
    _ZIZdxfparser* parser; /* the parse the tokens go to */
    std::FILE* in;
    char* window;       /* room bytes; [at, fill) not yet scanned */
    size_t room;
    size_t at;          /* the next byte to scan */
    size_t fill;        /* bytes of the window holding input */
    bool ended;         /* the stream gave its last byte */
    bool skipping;      /* inside a CLASSES or OBJECTS section */
    size_t textat;      /* the last match: window offset and length */
    size_t textlength;
    char* text;         /* the last match as a string, made when asked */
    size_t textroom;
};
static_assert(std::is_trivial_v<Scanner>);

/* What one rule looks at: the bytes from a place to the window's end, and
 * whether more may follow. A rule that reads at or past the end while more
 * may follow cannot be decided yet. */
struct View {
    const char* p;
    const char* end;
    bool more;
    bool starved;   /* a rule looked past the end */
};

static int next_token(_ZIZdxfparser* p, _ZIZdxfvalue* value, Scanner* s);
static bool refill(Scanner* s);
static long match_opener(View* v);
static long match_endsec(View* v);
static long match_pair(View* v, bool* comment, bool* zero);
static long match_two_lines(View* v);
static long match_one_line(View* v);
static int pair_token(_ZIZdxfparser* p, _ZIZdxfvalue* value, const char* text, size_t length);

/* ======================================================================== */
/* Scanner lifecycle                                                        */
/* ======================================================================== */

void dxf_scan_open(_ZIZdxfparser* parser, std::FILE* stream) {
    Scanner* s = static_cast<Scanner*>(_ZIZmem_calloc(1, sizeof(Scanner)));
    s->parser = parser;
    s->in = stream;
    parser->scanner = s;
}

void dxf_scan_close(_ZIZdxfparser* parser) {
    Scanner* s = static_cast<Scanner*>(parser->scanner);
    if (s == nullptr) return;
    ZIZfree(s->window);
    ZIZfree(s->text);
    ZIZfree(s);
    parser->scanner = nullptr;
}

long dxf_scan_remaining(_ZIZdxfparser* parser) {
    const Scanner* s = static_cast<const Scanner*>(parser->scanner);
    if (s == nullptr) return 0;
    const long rest = s->ended ? 0 : _ZIZfile_remaining(s->in);
    const long held = (long)(s->fill - s->at);
    return rest > LONG_MAX - held ? LONG_MAX : rest + held;
}

/* The last match, with its line ends, as a string (up to a NUL byte in it);
 * empty before the first match and at the end of the input. Valid until
 * the next scan. */
const char* dxf_scan_text(_ZIZdxfparser* parser) {
    Scanner* s = static_cast<Scanner*>(parser->scanner);
    if (s == nullptr || s->textlength == 0) return "";
    if (s->textroom < s->textlength + 1) {
        ZIZfree(s->text);
        s->textroom = s->textlength + 1;
        s->text = static_cast<char*>(_ZIZmem_alloc(s->textroom));
    }
    std::memcpy(s->text, s->window + s->textat, s->textlength);
    s->text[s->textlength] = '\0';
    return s->text;
}

void dxf_scan_trace(const char* format, ...) {
    (void)format;
}

/* ======================================================================== */
/* Matching                                                                 */
/* ======================================================================== */

/* The byte at q, or -1 at the window's end (which starves the view when
 * more input may follow). */
static inline int peek(View* v, const char* q) {
    if (q < v->end) return (unsigned char)*q;
    if (v->more) v->starved = true;
    return -1;
}

static inline const char* blanks(View* v, const char* q) {
    while (peek(v, q) == ' ')
        q++;
    return q;
}

/* A line end (a carriage return optional before the newline): the byte
 * after it, or null when there is none at q. */
static const char* line_end(View* v, const char* q) {
    if (peek(v, q) == '\r') q++;
    return peek(v, q) == '\n' ? q + 1 : nullptr;
}

/* Empty lines (blanks only) from q on, then blanks: where the next word
 * starts. */
static const char* empty_lines(View* v, const char* q) {
    for (;;) {
        const char* b = blanks(v, q);
        const char* next = line_end(v, b);
        if (next == nullptr) return b;
        q = next;
    }
}

/* The word (in any case) at q: the byte after it, or null. */
static const char* word(View* v, const char* q, const char* upper) {
    for (; *upper != '\0'; upper++, q++) {
        const int c = peek(v, q);
        if (c < 0 || std::toupper(c) != *upper) return nullptr;
    }
    return q;
}

/* A code line holding just the code: blanks, the code, blanks, a line end. */
static const char* code_line(View* v, const char* q, char code) {
    q = blanks(v, q);
    if (peek(v, q) != code) return nullptr;
    return line_end(v, blanks(v, q + 1));
}

/* The verdict on a match from v->p to q (null: none). */
static long verdict(View* v, const char* q) {
    if (v->starved) return NEED_MORE;
    return q != nullptr ? (long)(q - v->p) : NO_MATCH;
}

/* OPENER: 0, SECTION, 2, OBJECTS or CLASSES. */
static long match_opener(View* v) {
    const char* q = code_line(v, v->p, '0');
    if (q != nullptr) q = word(v, empty_lines(v, q), "SECTION");
    if (q != nullptr) q = line_end(v, blanks(v, q));
    if (q != nullptr) q = code_line(v, empty_lines(v, q), '2');
    if (q != nullptr) {
        const char* name = empty_lines(v, q);
        q = word(v, name, "OBJECTS");
        if (q == nullptr) q = word(v, name, "CLASSES");
    }
    if (q != nullptr) {
        q = blanks(v, q);
        if (peek(v, q) == '\r') q++;
        if (peek(v, q) == '\n') q++;
    }
    return verdict(v, q);
}

/* ENDSEC: 0, ENDSEC, and the empty lines after it. */
static long match_endsec(View* v) {
    const char* q = code_line(v, v->p, '0');
    if (q != nullptr) q = word(v, empty_lines(v, q), "ENDSEC");
    if (q != nullptr) {
        q = blanks(v, q);
        if (peek(v, q) == '\r') q++;
        if (peek(v, q) == '\n') {
            q++;
            // Whole empty lines only: blanks that end no line stay.
            for (const char* next; (next = line_end(v, blanks(v, q))) != nullptr;)
                q = next;
        }
    }
    return verdict(v, q);
}

/* TWOLINES: a line with its newline, then a line and its newline when
 * there is one (the input may end instead). */
static long match_two_lines(View* v) {
    const char* nl = static_cast<const char*>(std::memchr(v->p, '\n', (size_t)(v->end - v->p)));
    if (nl == nullptr) return v->more ? NEED_MORE : NO_MATCH;
    const char* q = nl + 1;
    nl = static_cast<const char*>(std::memchr(q, '\n', (size_t)(v->end - q)));
    if (nl == nullptr) return v->more ? NEED_MORE : (long)(v->end - v->p);
    return (long)(nl + 1 - v->p);
}

/* ONELINE: a line and its newline when there is one. */
static long match_one_line(View* v) {
    const char* nl = static_cast<const char*>(std::memchr(v->p, '\n', (size_t)(v->end - v->p)));
    if (nl == nullptr && v->more) return v->end - v->p > DXF_MATCH_MAX ? TOO_LONG : NEED_MORE;
    if (nl == nullptr) return (long)(v->end - v->p);
    return (long)(nl + 1 - v->p);
}

/* PAIR (and COMMENT, which matches the same text when the code line is
 * "999" alone): blanks, a code (0, or digits without a leading zero),
 * blanks, a line end, the value line and its newline when there is one.
 * *comment: the match is a COMMENT; *zero: the code is 0 (an OPENER may
 * start here). */
static long match_pair(View* v, bool* comment, bool* zero) {
    const char* q = blanks(v, v->p);
    const char* digits = q;
    int c = peek(v, q);
    if (c == '0') {
        q++;
    } else if (c >= '1' && c <= '9') {
        do
            q++;
        while ((c = peek(v, q)) >= '0' && c <= '9');
    } else {
        return verdict(v, nullptr);
    }
    const char* code_end = q;
    q = line_end(v, blanks(v, q));
    if (q == nullptr) return verdict(v, nullptr);
    if (v->starved) return NEED_MORE;
    *zero = code_end - digits == 1 && *digits == '0';
    *comment = digits == v->p && code_end - digits == 3 && std::memcmp(digits, "999", 3) == 0 &&
               (*code_end == '\r' || *code_end == '\n');
    const char* nl = static_cast<const char*>(std::memchr(q, '\n', (size_t)(v->end - q)));
    if (nl == nullptr && v->more) return v->end - v->p > DXF_MATCH_MAX ? TOO_LONG : NEED_MORE;
    return (long)((nl != nullptr ? nl + 1 : v->end) - v->p);
}

/* ======================================================================== */
/* Scanning                                                                 */
/* ======================================================================== */

/* Keeps the text not yet scanned at the window's start, doubles the window
 * when that text fills it, and reads what the rest holds. False once the
 * stream has nothing more (end of input or a read error). */
static bool refill(Scanner* s) {
    if (s->at > 0) {
        std::memmove(s->window, s->window + s->at, s->fill - s->at);
        s->fill -= s->at;
        s->at = 0;
        s->textlength = 0;
    }
    if (s->fill == s->room) {
        const size_t room = s->room == 0 ? DXF_SCAN_WINDOW : s->room * 2;
        s->window = static_cast<char*>(_ZIZmem_realloc(s->window, room));
        s->room = room;
    }
    const size_t got = std::fread(s->window + s->fill, 1, s->room - s->fill, s->in);
    s->fill += got;
    if (got == 0) s->ended = true;
    return got > 0;
}

/* Takes a match of the given length as the last match and moves past it.
 * False (with the fault set) when it is longer than any match may be. */
static bool take(_ZIZdxfparser* p, Scanner* s, size_t length) {
    s->textat = s->at;
    s->textlength = length;
    s->at += length;
    if (length <= DXF_MATCH_MAX) return true;
    _ZIZdxf_fault(p->read, "Input string too long, limit %d\n", DXF_MATCH_MAX);
    return false;
}

/* One place in the skipping condition: an opener, ENDSEC or lines that
 * give no token. 0 when scanning goes on, DXT_FAULT for an over-long
 * match, NEED_MORE when the window holds too little to decide. */
static int skip_step(_ZIZdxfparser* p, Scanner* s, View* v) {
    const long lengths[4] = {match_opener(v), match_endsec(v), match_two_lines(v), match_one_line(v)};
    // ONELINE always matches, and the longest match wins: one too long
    // ends the parse whatever the others would match.
    if (lengths[3] == TOO_LONG) {
        take(p, s, (size_t)(v->end - v->p));
        return DXT_FAULT;
    }
    int rule = 0;
    for (int r = 0; r < 4; r++) {
        if (lengths[r] == NEED_MORE) return NEED_MORE;
        if (lengths[r] > lengths[rule]) rule = r;
    }
    if (!take(p, s, (size_t)lengths[rule])) return DXT_FAULT;
    if (rule == 0) p->line += 4;
    if (rule == 1) s->skipping = false;
    if (rule == 1 || rule == 2) p->line += 2;
    return 0;
}

/* One place in the normal condition: an opener, a comment, a pair, or a
 * character that forms none. The pair's token when it gives one, 0 when
 * scanning goes on, NEED_MORE when the window holds too little. */
static int normal_step(_ZIZdxfparser* p, _ZIZdxfvalue* value, Scanner* s, View* v) {
    bool comment = false, zero = false;
    const long pair = match_pair(v, &comment, &zero);
    if (pair == NEED_MORE) return NEED_MORE;
    if (pair == TOO_LONG) {
        // An opener would be longer still; only one whose second line is
        // a run of blanks may yet match, and waits for more.
        if (zero && match_opener(v) == NEED_MORE) return NEED_MORE;
        take(p, s, (size_t)(v->end - v->p));
        return DXT_FAULT;
    }
    if (pair == NO_MATCH) {
        take(p, s, 1);
        p->skipped++;
        return 0;
    }
    // Only a pair of code 0 may begin an opener, which is always the
    // longer match.
    const long opener = zero ? match_opener(v) : NO_MATCH;
    if (opener == NEED_MORE) return NEED_MORE;
    if (opener >= pair) {
        if (!take(p, s, (size_t)opener)) return DXT_FAULT;
        s->skipping = true;
        p->line += 4;
        return 0;
    }
    const char* text = v->p;
    if (!take(p, s, (size_t)pair)) return DXT_FAULT;
    if (comment) {
        p->line += 2;
        return 0;
    }
    const int token = pair_token(p, value, text, (size_t)pair);
    if (token == TAKE_BACK) {
        s->at = s->textat + 1;
        s->textlength = 1;
        p->skipped++;
        return 0;
    }
    return token > 0 ? token : 0;
}

static int next_token(_ZIZdxfparser* p, _ZIZdxfvalue* value, Scanner* s) {
    for (;;) {
        if (s->at == s->fill && (s->ended || !refill(s))) {
            s->textlength = 0;
            return 0;
        }
        View v = {s->window + s->at, s->window + s->fill, !s->ended, false};
        const int step = s->skipping ? skip_step(p, s, &v) : normal_step(p, value, s, &v);
        if (step == NEED_MORE) {
            refill(s);
            continue;
        }
        if (step != 0) return step;
    }
}

int dxf_scan(_ZIZdxfvalue* value, void* scanner) {
    Scanner* s = static_cast<Scanner*>(scanner);
    return next_token(s->parser, value, s);
}
/* ---- Values ------------------------------------------------------------- */

/* The value line of a pair, from v (just past the code line's newline) to
 * end: less the leading blanks scanf would skip, less a carriage return
 * (and newline) at its end. *vlength receives its length. */
static const char* value_line(const char* v, const char* end, int* vlength) {
    while (v < end && (*v == ' ' || *v == '\t' || *v == '\r' || *v == '\v' || *v == '\f'))
        v++;
    if (end > v && end[-1] == '\n') end--;
    if (end > v && end[-1] == '\r') end--;
    *vlength = (int)(end - v);
    return v;
}

/* Stores the value line as a string in the cell; an empty one leaves the
 * cell as it was. Values longer than the cell are cut. */
static void read_string(_ZIZdxfparser* p, const char* text, const char* end) {
    int n;
    const char* v = value_line(text, end, &n);
    if (n == 0) return;
    if (n > DXF_STRING_MAX) n = DXF_STRING_MAX;
    std::memcpy(p->cell.text, v, (size_t)n);
    p->cell.text[n] = '\0';
}

/* The first word of the value line as a string (extended data). */
static void read_word(_ZIZdxfparser* p, const char* text, const char* end) {
    int n;
    const char* v = value_line(text, end, &n);
    int w = 0;
    while (w < n && !std::isspace((unsigned char)v[w]))
        w++;
    if (w == 0) return;
    if (w > DXF_STRING_MAX) w = DXF_STRING_MAX;
    std::memcpy(p->cell.text, v, (size_t)w);
    p->cell.text[w] = '\0';
}

/* Stores the value line as a float in the cell: a decimal number a float
 * holds, blanks after it allowed. Anything else ("nan", "inf", hex, 1e39,
 * a decimal comma, nothing) faults the read, naming the line: a drawing
 * with such a coordinate is not one the engine can show. */
static bool read_float(_ZIZdxfparser* p, const char* text, const char* end) {
    int n;
    const char* v = value_line(text, end, &n);
    while (n > 0 && std::isspace((unsigned char)v[n - 1]))
        n--;
    float f;
    if (_ZIZtoken_decimal(v, (size_t)n, &f, nullptr)) {
        p->cell.f = f;
        return true;
    }
    _ZIZdxf_fault(p->read, "DXF file line %d: '%.*s' is not a decimal number\n", p->line,
                  n > DXF_STRING_MAX ? DXF_STRING_MAX : n, v);
    return false;
}

static void read_int(_ZIZdxfparser* p, const char* text, const char* end) {
    int n;
    const char* v = value_line(text, end, &n);
    if (n > 0 && *v == '+' && n > 1 && v[1] != '-') {
        v++;
        n--;
    }
    s32 i;
    const auto r = std::from_chars(v, v + n, i);
    if (r.ec == std::errc() && r.ptr != v) p->cell.i = i;
}

/* Fills the token's value from the cell: float and int as they stand, the
 * string as a copy in the next ring buffer. */
static void fill(_ZIZdxfparser* p, _ZIZdxfvalue* value, bool string) {
    value->f = p->cell.f;
    value->i = p->cell.i;
    if (string) {
        char* s = p->strings[p->nextstring];
        p->nextstring = (p->nextstring + 1) % DXF_STRING_RING;
        const size_t n = strnlen(p->cell.text, DXF_STRING_MAX);
        std::memcpy(s, p->cell.text, n);
        s[n] = '\0';
        value->s = s;
    } else {
        value->s = "";
    }
}

/* ---- Keywords ----------------------------------------------------------- */

struct Keyword {
    const char* word;
    int token;
};

static const Keyword GROUP0[] = {
    {"SECTION", DXT_SECTION}, {"ENDSEC", DXT_ENDSEC},     {"TABLE", DXT_TABLE},
    {"ENDTAB", DXT_ENDTAB},   {"BLOCK", DXT_BLOCK},       {"ENDBLK", DXT_ENDBLK},
    {"EOF", DXT_DXF_EOF},     {"LINE", DXT_LINE},         {"3DLINE", DXT_LINE3D},
    {"POINT", DXT_POINT},     {"CIRCLE", DXT_CIRCLE},     {"ARC", DXT_ARC},
    {"TRACE", DXT_TRACE},     {"SOLID", DXT_SOLID},       {"3DFACE", DXT_FACE3D},
    {"TEXT", DXT_TEXT},       {"SHAPE", DXT_SHAPE},       {"INSERT", DXT_INSERT},
    {"DIMENSION", DXT_DIMENSION}, {"POLYLINE", DXT_POLYLINE}, {"VERTEX", DXT_VERTEX},
    {"SEQEND", DXT_SEQEND},   {"ATTRIB", DXT_ATTRIB},     {"ATTDEF", DXT_ATTDEF},
    {"BLOCK_RECORD", DXT_BLOCK_RECORD}, {"LAYER", DXT_LAYER}, {"LTYPE", DXT_LTYPE},
    {"STYLE", DXT_STYLE},     {"VIEW", DXT_VIEW},         {"VPORT", DXT_VPORT},
    {"UCS", DXT_UCS},         {"DIMSTYLE", DXT_DIMSTYLE}, {"DWGMGR", DXT_DWGMGR},
    {"APPID", DXT_APPID},     {"VIEWPORT", DXT_VIEWPORT},
};

static const Keyword GROUP2[] = {
    {"HEADER", DXT_HEADER},   {"TABLES", DXT_TABLES},     {"BLOCKS", DXT_BLOCKS},
    {"ENTITIES", DXT_ENTITIES}, {"CLASSES", DXT_CLASSES}, {"BLOCK_RECORD", DXT_BLOCK_RECORD},
    {"LAYER", DXT_LAYER},     {"LTYPE", DXT_LTYPE},       {"STYLE", DXT_STYLE},
    {"VIEW", DXT_VIEW},       {"VPORT", DXT_VPORT},       {"UCS", DXT_UCS},
    {"DIMSTYLE", DXT_DIMSTYLE}, {"DWGMGR", DXT_DWGMGR},   {"APPID", DXT_APPID},
    {"*ACTIVE", DXT_ACTIVE},  {"VIEWPORT", DXT_VIEWPORT},
};

/* Entity and section markers (group 0) are matched ignoring case, as are
 * the active viewport's name "*ACTIVE" (written "*Active" by today's
 * programs); the other group 2 keywords only as written, so that a block or
 * layer name such as "View" stays a name. */
static int keyword(const Keyword* table, size_t count, const char* s, bool anycase) {
    // Every word is written in capitals: one whose first letter differs
    // from the value's, in either case, is passed over unread.
    const char first = s[0] >= 'a' && s[0] <= 'z' ? (char)(s[0] - 'a' + 'A') : s[0];
    for (size_t k = 0; k < count; k++) {
        if (table[k].word[0] != first) continue;
        const bool blind = anycase || table[k].token == DXT_ACTIVE;
        if (blind ? strcasecmp(s, table[k].word) == 0 : std::strcmp(s, table[k].word) == 0)
            return table[k].token;
    }
    return -1;
}

/* ---- Pairs -------------------------------------------------------------- */

/* Group code of the match (its digits after the leading blanks); whether
 * the code line carried blanks; *value the start of the value line (past
 * the code line's newline, which a pair always has). */
static long pair_code(const char* text, bool* blanks, const char** value) {
    const char* c = text;
    while (*c == ' ')
        c++;
    *blanks = c != text;
    long code = 0;
    while (*c >= '0' && *c <= '9') {
        if (code < 100000) code = code * 10 + (*c - '0');
        c++;
    }
    if (*c == ' ') *blanks = true;
    while (*c == ' ' || *c == '\r')
        c++;
    *value = *c == '\n' ? c + 1 : c;
    return code;
}

/* The token of the pair just matched (text, length), -1 when it gives
 * none, or TAKE_BACK when its code names no group. */
static int pair_token(_ZIZdxfparser* p, _ZIZdxfvalue* value, const char* match, size_t length) {
    bool blanks;
    const char* text;
    const long code = pair_code(match, &blanks, &text);
    const char* const end = match + length;

    if (code == 0 || code == 8) {
        p->line += 2;
        read_string(p, text, end);
        fill(p, value, true);
        if (code == 8) return DXT_G8;
        const int token = keyword(GROUP0, sizeof GROUP0 / sizeof GROUP0[0], p->cell.text, true);
        if (token < 0) {
            dxf_scan_trace("DXF file line %d, _yytext %s\n", p->line, dxf_scan_text(p));
            _ZIZdxf_fault(p->read, "Scan.l - group code problem\n");
            return DXT_FAULT;
        }
        return token;
    }
    if ((code >= 1 && code <= 4) || code == 6 || code == 7 || code == 9) {
        p->line += 2;
        read_string(p, text, end);
        fill(p, value, true);
        if (code == 2) {
            if (!p->nameflag) {
                const int token = keyword(GROUP2, sizeof GROUP2 / sizeof GROUP2[0], p->cell.text, false);
                if (token >= 0) return token;
            }
            return DXT_G2;
        }
        static const int STRINGS[10] = {0, DXT_G1, 0, DXT_G3, DXT_G4, 0, DXT_G6, DXT_G7, 0, DXT_G9};
        return STRINGS[code];
    }
    if (code >= 10 && code <= 59) {
        p->line += 2;
        if (!read_float(p, text, end)) return DXT_FAULT;
        fill(p, value, false);
        if (code == 19 || code == 29 || code == 59) return DXT_IGNORED;
        if (code < 20) return DXT_G10 + (int)(code - 10);
        if (code < 30) return DXT_G20 + (int)(code - 20);
        return DXT_G30 + (int)(code - 30);
    }
    if (code == 5 || code == 67 || code == 100 || code == 105) {
        p->line += 2;
        return -1;
    }
    if ((code >= 60 && code <= 66) || (code >= 68 && code <= 79)) {
        p->line += 2;
        read_int(p, text, end);
        fill(p, value, false);
        if (code == 62) return DXT_G62;
        if (code == 66) return DXT_G66;
        if (code >= 70 && code <= 78) return DXT_G70 + (int)(code - 70);
        return DXT_IGNORED;
    }
    if ((code >= 90 && code <= 99) || (code >= 140 && code <= 146) || (code >= 170 && code <= 178) ||
        (code >= 280 && code <= 289)) {
        p->line += 2;
        fill(p, value, false);
        return DXT_IGNORED;
    }
    if (code >= 210 && code <= 239) {
        p->line += 2;
        if (!read_float(p, text, end)) return DXT_FAULT;
        fill(p, value, false);
        if (code == 210) return DXT_G210;
        if (code == 220) return DXT_G220;
        if (code == 230) return DXT_G230;
        dxf_scan_trace("DXF file line %d, _yytext %s\n", p->line, dxf_scan_text(p));
        _ZIZdxf_fault(p->read, "Scan.l - group code problem\n");
        return DXT_FAULT;
    }
    if (code >= 300 && code <= 369) {
        p->line += 2;
        dxf_scan_trace("QLR JUNK:[%s]\n", dxf_scan_text(p));
        return -1;
    }
    if (code >= 1000 && code <= 1077 && (code / 10) % 10 <= 7 && code % 10 <= 7) {
        // Extended data gives no token at all, so a valid file that carries
        // it where the grammar takes no group (a block's header, a table
        // entry) still reads. Only the solid modeller's mark counts.
        p->line += 2;
        if (code != 1001) return -1;
        read_word(p, text, end);
        if (std::strcmp(p->cell.text, "AME_SOL") != 0) return -1;
        fill(p, value, true);
        return DXT_AME_SOL;
    }
    // Not a pair (the comment code 999 with blanks among them): the first
    // character is dropped and scanning resumes with the next one.
    (void)blanks;
    return TAKE_BACK;
}

