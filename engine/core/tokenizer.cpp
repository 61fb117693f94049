/* core/tokenizer.cpp: the line tokenizer behind every text file reader
 * of the engine (see core/tokenizer.h): the model readers above and the light
 * file reader of the core share it, so it sits in the core.
 *
 * The raw line is kept untouched for error reports, while a copy at the
 * same positions is cut into tokens; so a token's offset in the copy is its
 * column in the raw line, which is what puts the caret in the right place.
 *
 * A raw line may be longer than the 512-byte report buffer: the report
 * prints it in pieces through the message level, so nothing of it is cut
 * and nothing of it is ever taken as a format.
 */
#include "core/tokenizer.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/services.h" // _ZIZreport_error: the caret padding
#include "ziz/services.h"
#include "win32/system.h" // w32_fopen_regular

static const char TOKEN_SEPARATORS[] = " \t\r\n";
static const char TOKEN_CONTINUATION[] = "\\";

/* The first error reported since the last clear: its file and line. */
static struct {
    bool set = false;
    std::string file;
    int line = 0;
    std::string reason;   /* the text the report gave, "" when none */
    bool pending = false; /* no text given: the reason is the next warning */
} FIRST_ERROR;

/* Records the first error report since the last clear: its place and its
 * reason. A report without a text is followed by the reader's own warning
 * (a label and "invalid."), which the services keep when it comes. */
static void note_first_error(const char* file, int line, const char* text) {
    if (FIRST_ERROR.set) return;
    FIRST_ERROR.set = true;
    FIRST_ERROR.file = file;
    FIRST_ERROR.line = line;
    FIRST_ERROR.reason = text != nullptr ? text : "";
    FIRST_ERROR.pending = text == nullptr;
    if (FIRST_ERROR.pending) _ZIZreport_capturenext();
}

/* Largest piece of the raw line printed by one message report. */
static constexpr std::size_t TOKEN_PRINT_PIECE = 400;

/* ---- Splitting ----------------------------------------------------------- */

/* The separators as a table of the byte values: a line is scanned once,
 * instead of once over the separators for every character of it, which was
 * most of the time a large model file took to read. */
struct _ZIZtoken_sepset {
    bool in[256];
};

static void _ZIZtoken_makeset(_ZIZtoken_sepset* set, const char* separators) {
    std::memset(set->in, 0, sizeof set->in);
    for (const char* s = separators; *s; s++)
        set->in[(unsigned char)*s] = true;
}

/* The first character of text not in the set, or null at the end. */
static char* _ZIZtoken_skipsep(char* text, const _ZIZtoken_sepset* set) {
    while (*text && set->in[(unsigned char)*text])
        text++;
    return *text ? text : nullptr;
}

/* The first character of text in the set, or null at the end. */
static char* _ZIZtoken_findsep(char* text, const _ZIZtoken_sepset* set) {
    while (*text && !set->in[(unsigned char)*text])
        text++;
    return *text ? text : nullptr;
}

/* One step of the split: the next token from *place (NUL written over the
 * separator that ends it), *place moved past it; null when none is left.
 * The place is the caller's, so splits may nest. */
static char* _ZIZtoken_strtok(char** place, const _ZIZtoken_sepset* set) {
    if (!*place)
        return nullptr;
    char* start = _ZIZtoken_skipsep(*place, set);
    if (!start) {
        *place = nullptr;
        return nullptr;
    }
    char* end = _ZIZtoken_findsep(start, set);
    if (end) {
        *end = '\0';
        *place = end + 1;
    } else {
        *place = nullptr;
    }
    return start;
}

int _ZIZtoken_split(char* text, char** tokens, const char* separators) {
    if (!text || !tokens || !separators)
        return 0;
    _ZIZtoken_sepset set;
    _ZIZtoken_makeset(&set, separators);
    char* place = text;
    int count = 0;
    char* token;
    while (count < ZIZ_TOKEN_MAX && (token = _ZIZtoken_strtok(&place, &set)))
        tokens[count++] = token;
    return count;
}

/* ---- Open and close -------------------------------------------------------- */

_ZIZtoken_reader* _ZIZtoken_open(const char* filename, std::FILE* stream, const char* comment) {
    int callers = stream != nullptr;
    if (!stream) {
        if (!filename)
            return nullptr;
        stream = w32_fopen_regular(filename, "r");
        if (!stream) {
            ZIZreport_warning("Can't open '%s' for input\n", filename);
            return nullptr;
        }
    }
    auto* reader = (_ZIZtoken_reader*)_ZIZmem_calloc(1, sizeof(_ZIZtoken_reader));
    reader->filename = filename ? filename : "";
    reader->stream = stream;
    reader->callers_stream = callers;
    reader->separators = TOKEN_SEPARATORS;
    reader->comment = (comment && *comment) ? comment : nullptr;
    reader->continuation = TOKEN_CONTINUATION;
    _ZIZtoken_read_line(reader);
    return reader;
}

void _ZIZtoken_close(_ZIZtoken_reader* reader) {
    if (!reader)
        return;
    if (!reader->callers_stream && reader->stream)
        std::fclose(reader->stream);
    ZIZfree(reader);
}

/* ---- Lines --------------------------------------------------------------- */

/* A line is split in blocks of 64 characters, and its buffers hold whole
 * blocks. */
static_assert(ZIZ_TOKEN_LINE % 64 == 0, "the split reads the line in blocks of 64");

#if !defined(__SSE2__)
/* The reader's own separators, blank, tab, CR and LF, as a table of the
 * byte values; it is made once, where the general split builds its table
 * for each call. */
static constexpr struct _ZIZtoken_blanks {
    bool in[256] = {};
    constexpr _ZIZtoken_blanks() {
        for (const char* s = TOKEN_SEPARATORS; *s; s++)
            in[(unsigned char)*s] = true;
    }
} TOKEN_BLANKS;

/* Bit i set where text[i], i < n <= 64, is a separator; bits from n on are
 * left to the caller. */
static std::uint64_t _ZIZtoken_blankbits(const unsigned char* text, std::size_t n) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; i++)
        bits |= (std::uint64_t)TOKEN_BLANKS.in[text[i]] << i;
    return bits;
}

/* Splits line[0, length) (a NUL at line[length]) at the reader's separators
 * as _ZIZtoken_split does, and stores in *lastend where the last token kept
 * ends. The line is taken 64 characters at a time: a word of bits marks
 * the separators among them, and the starts and ends of the tokens are
 * found from its changes, so the walk has no branch per character, which a
 * file of short number tokens otherwise spends most of its split time
 * mispredicting. */
static int _ZIZtoken_splitline(char* line, std::size_t length, char** tokens, std::size_t* lastend) {
    int count = 0;
    bool open = false;  // a kept token runs on into the next block
    std::uint64_t before = 1; // the place before the line counts as a separator
    for (std::size_t base = 0; base < length; base += 64) {
        const std::size_t n = length - base < 64 ? length - base : 64;
        const unsigned char* text = (const unsigned char*)line + base;
        std::uint64_t sep = _ZIZtoken_blankbits(text, n);
        if (n < 64) sep |= ~std::uint64_t(0) << n; // past the end: a separator
        const std::uint64_t previous = (sep << 1) | before;
        std::uint64_t edges = (~sep & previous) | (sep & ~previous);
        before = sep >> 63;
        while (edges) {
            const int bit = std::countr_zero(edges);
            edges &= edges - 1;
            const std::size_t at = base + (std::size_t)bit;
            if (!open) {
                tokens[count++] = line + at;
                open = true;
            } else {
                // The end of the line is a NUL already.
                if (at < length) line[at] = '\0';
                *lastend = at;
                open = false;
                if (count == ZIZ_TOKEN_MAX) return count;
            }
        }
    }
    if (open) *lastend = length;
    return count;
}
#endif

#if defined(__SSE2__)
/* The whole of a line's handling in one pass over raw, 64 characters at a
 * time: each block is copied to line, and the same compares that mark its
 * separators find the line's end (its first NUL) and the places the comment
 * marker may start; the tokens are then taken from the separator bits as
 * the plain split takes them. The blocks stay inside the buffers, which
 * hold whole blocks. */
static int _ZIZtoken_scanline(_ZIZtoken_reader* reader, std::size_t* lastend) {
    const char* raw = reader->raw;
    char* line = reader->line;
    const char* comment = reader->comment;
    const std::size_t marksize = comment ? std::strlen(comment) : 0;
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    const __m128i first = _mm_set1_epi8(comment ? comment[0] : '\0');
    int count = 0;
    bool open = false;
    std::uint64_t before = 1; // the place before the line counts as a separator
    for (std::size_t base = 0;; base += 64) {
        std::uint64_t sep = 0, ends = 0, marks = 0;
        for (int at = 0; at < 64; at += 16) {
            const __m128i v = _mm_loadu_si128((const __m128i*)(raw + base + at));
            _mm_storeu_si128((__m128i*)(line + base + at), v);
            const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            sep |= (std::uint64_t)(unsigned)_mm_movemask_epi8(m) << at;
            ends |= (std::uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, nul)) << at;
            if (comment) marks |= (std::uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, first)) << at;
        }
        // The line ends at its first NUL, or earlier where a comment starts.
        int stop = ends ? std::countr_zero(ends) : 64;
        if (stop < 64) marks &= (std::uint64_t(1) << stop) - 1;
        while (marks) {
            const int at = std::countr_zero(marks);
            marks &= marks - 1;
            if (std::strncmp(raw + base + (std::size_t)at, comment, marksize) == 0) {
                stop = at;
                line[base + (std::size_t)at] = '\0';
                break;
            }
        }
        const bool last = stop < 64;
        if (last) sep |= ~std::uint64_t(0) << stop;
        const std::uint64_t previous = (sep << 1) | before;
        std::uint64_t edges = (~sep & previous) | (sep & ~previous);
        before = sep >> 63;
        const std::size_t length = base + (std::size_t)stop;
        while (edges) {
            const std::size_t at = base + (std::size_t)std::countr_zero(edges);
            edges &= edges - 1;
            if (!open) {
                reader->tokens[count++] = line + at;
                open = true;
            } else {
                // The end of the line is a NUL already.
                if (at < length) line[at] = '\0';
                *lastend = at;
                open = false;
                if (count == ZIZ_TOKEN_MAX) return count;
            }
        }
        if (last) return count;
    }
}
#endif

int _ZIZtoken_read_line(_ZIZtoken_reader* reader) {
    if (!reader || reader->at_end)
        return 0;
    // The line is read straight into raw: at the end of the file nothing is
    // stored and raw keeps the last line for the reports; a read error
    // leaves raw undefined, so it is emptied then.
#if defined(__GLIBC__)
    // The stream is this reader's alone while it reads: no lock per line.
    if (!fgets_unlocked(reader->raw, sizeof reader->raw, reader->stream)) {
#else
    if (!std::fgets(reader->raw, sizeof reader->raw, reader->stream)) {
#endif
        if (std::ferror(reader->stream)) reader->raw[0] = '\0';
        reader->at_end = 1;
        return 0;
    }
    reader->line_count++;
    reader->cursor = 0;
    reader->token_count = 0;
    std::size_t lastend = 0;
#if defined(__SSE2__)
    int count = _ZIZtoken_scanline(reader, &lastend);
#else
    // Nothing reads a line past its first NUL (the split stops there, the
    // reports print it as a string), so only that much is copied.
    std::size_t length = std::strlen(reader->raw);
    std::memcpy(reader->line, reader->raw, length + 1);
    // A comment marker cuts its token there and drops every later token.
    // The marker holds no separator, so its first place in the line is in
    // the first token that holds it: the line is cut there once, before
    // the split. Only where its first character stands is the rest compared.
    if (const char* comment = reader->comment) {
        const std::size_t size = std::strlen(comment);
        char* from = reader->line;
        char* end = reader->line + length;
        while (char* mark = (char*)std::memchr(from, comment[0], (std::size_t)(end - from))) {
            if (std::strncmp(mark, comment, size) == 0) {
                *mark = '\0';
                length = (std::size_t)(mark - reader->line);
                break;
            }
            from = mark + 1;
        }
    }
    int count = _ZIZtoken_splitline(reader->line, length, reader->tokens, &lastend);
#endif

    // A continuation character ending the last token joins the next line.
    reader->continued = 0;
    if (count > 0 && reader->line[lastend - 1] == reader->continuation[0]) {
        reader->continued = 1;
        reader->line[lastend - 1] = '\0';
        if (reader->tokens[count - 1] == reader->line + lastend - 1)
            count--;
    }
    reader->token_count = count;
    return 1;
}

int _ZIZtoken_next_line(_ZIZtoken_reader* reader) {
    if (!reader)
        return 0;
    do {
        if (!_ZIZtoken_read_line(reader))
            return 0;
    } while (reader->token_count == 0);
    return 1;
}

/* ---- Tokens ---------------------------------------------------------------- */

char* _ZIZtoken_next(_ZIZtoken_reader* reader) {
    if (!reader)
        return nullptr;
    while (reader->cursor >= reader->token_count) {
        if (!reader->continued) {
            // Past the end: the error report then points after the last token.
            reader->cursor = reader->token_count + 1;
            return nullptr;
        }
        if (!_ZIZtoken_read_line(reader))
            return nullptr;
    }
    return reader->tokens[reader->cursor++];
}

char* _ZIZtoken_next_any(_ZIZtoken_reader* reader) {
    if (!reader)
        return nullptr;
    char* token = _ZIZtoken_next(reader);
    while (!token) {
        if (!_ZIZtoken_read_line(reader))
            return nullptr;
        token = _ZIZtoken_next(reader);
    }
    return token;
}

int _ZIZtoken_unget(_ZIZtoken_reader* reader) {
    if (!reader || reader->cursor <= 0)
        return 0;
    reader->cursor--;
    return 1;
}

int _ZIZtoken_index(const _ZIZtoken_reader* reader) {
    return reader ? reader->cursor : 0;
}

int _ZIZtoken_count(const _ZIZtoken_reader* reader) {
    return reader ? reader->token_count : 0;
}

/* ---- Error report -------------------------------------------------------- */

int _ZIZtoken_column(const char* line, int col) {
    if (!line)
        return 0;
    int display = 0;
    for (int i = 0; i < col && line[i]; i++) {
        if (line[i] == '\t')
            display = (display / 8 + 1) * 8 - 1;
        display++;
    }
    return display;
}

/* Prints the raw line at message level in pieces that fit the report
 * buffer; the line is data, never a format. */
static void _ZIZtoken_printline(const char* raw) {
    std::size_t len = std::strlen(raw);
    for (std::size_t at = 0; at < len; at += TOKEN_PRINT_PIECE) {
        std::size_t n = len - at < TOKEN_PRINT_PIECE ? len - at : TOKEN_PRINT_PIECE;
        ZIZreport_message("%.*s", (int)n, raw + at);
    }
    // The last line of a file may have no line end: the caret goes below it.
    if (len == 0 || raw[len - 1] != '\n')
        ZIZreport_message("\n");
}

int _ZIZtoken_error(_ZIZtoken_reader* reader, int extra, const char* text) {
    if (!reader || reader->cursor == 0)
        return 0;
    ZIZreport_warning("Line %d in '%s'.\n", reader->line_count, reader->filename);
    note_first_error(reader->filename, reader->line_count, text);
    _ZIZtoken_printline(reader->raw);

    int col = 0;
    if (reader->token_count > 0) {
        if (reader->cursor > reader->token_count) {
            const char* last = reader->tokens[reader->token_count - 1];
            col = (int)(last - reader->line) + (int)std::strlen(last) + 1;
        } else {
            col = (int)(reader->tokens[reader->cursor - 1] - reader->line);
        }
    }
    col += extra;
    int blanks = _ZIZtoken_column(reader->raw, col);
    // The padding goes to standard error in pieces the writer's buffer holds.
    static const char spaces[] = "                                                                ";
    const int piece = (int)sizeof spaces - 1;
    for (int left = blanks; left > 0; left -= piece)
        _ZIZreport_error("%.*s", left < piece ? left : piece, spaces);
    ZIZreport_message("^\n");
    if (text)
        ZIZreport_message("%s", text);
    return 1;
}

void _ZIZtoken_placeerror(const char* filename, int line, const char* text) {
    if (!filename) filename = "";
    ZIZreport_warning("Line %d in '%s'.\n", line, filename);
    note_first_error(filename, line, text);
    if (text)
        ZIZreport_message("%s", text);
}

const char* _ZIZtoken_firsterror(int* line) {
    if (!FIRST_ERROR.set) return nullptr;
    if (line) *line = FIRST_ERROR.line;
    return FIRST_ERROR.file.c_str();
}

const char* _ZIZtoken_firstreason() {
    if (!FIRST_ERROR.set) return nullptr;
    return FIRST_ERROR.pending ? _ZIZreport_captured() : FIRST_ERROR.reason.c_str();
}

void _ZIZtoken_clearerror() {
    if (FIRST_ERROR.pending) _ZIZreport_capturestop();
    FIRST_ERROR.set = false;
    FIRST_ERROR.file.clear();
    FIRST_ERROR.line = 0;
    FIRST_ERROR.reason.clear();
    FIRST_ERROR.pending = false;
}

/* ---- Typed values ---------------------------------------------------------- */

static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

u8 _ZIZtoken_decimal(const char* text, std::size_t length, float* value, std::size_t* used) {
    if (used) *used = 0;
    if (!text || !value) return 0;
    std::size_t i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) i++;
    std::size_t digits = 0, fraction = 0;
    std::uint64_t mantissa = 0; // the digits as one number while there are few
    for (; i < length && is_digit(text[i]); i++) {
        mantissa = mantissa * 10 + (std::uint64_t)(text[i] - '0');
        digits++;
    }
    if (i < length && text[i] == '.') {
        for (i++; i < length && is_digit(text[i]); i++) {
            mantissa = mantissa * 10 + (std::uint64_t)(text[i] - '0');
            digits++;
            fraction++;
        }
    }
    if (digits == 0) return 0;
    // Without an exponent and with at most 15 digits, the digits and the
    // power of ten are exact doubles and their quotient is the double
    // nearest the number, the one the full conversion below gives.
    if (i == length && digits <= 15) {
        static const double POW10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        if (used) *used = i;
        const double d = (double)mantissa / POW10[fraction];
        *value = (float)(text[0] == '-' ? -d : d);
        return 1;
    }
    bool tiny = false; // a negative exponent: out of range means below it
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < length && (text[e] == '+' || text[e] == '-')) tiny = text[e++] == '-';
        if (e < length && is_digit(text[e])) {
            while (e < length && is_digit(text[e]))
                e++;
            i = e;
        }
    }
    if (used) *used = i;
    if (i != length) return 0;
    // from_chars takes no '+' and reads no locale's decimal comma.
    double d = 0.0;
    const char* from = text[0] == '+' ? text + 1 : text;
    const std::from_chars_result r = std::from_chars(from, text + length, d);
    if (r.ec == std::errc::result_out_of_range && tiny) {
        d = text[0] == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != text + length || !(d >= -FLT_MAX && d <= FLT_MAX)) {
        return 0;
    }
    *value = (float)d;
    return 1;
}

u8 _ZIZtoken_read_float(_ZIZtoken_reader* reader, float* value, const char* label) {
    if (!reader || !value)
        return 0;
    if (!label)
        label = "Value";
    char* token = _ZIZtoken_next(reader);
    if (!token) {
        _ZIZtoken_error(reader, 0, nullptr);
        ZIZreport_warning("%s missing.\n", label);
        return 0;
    }
    std::size_t used = 0;
    if (!_ZIZtoken_decimal(token, std::strlen(token), value, &used)) {
        // What a caller may still look at: the decimal number the token
        // begins with, as a C conversion would have left it. A number past
        // the float range stores nothing and is pointed at as a whole.
        float prefix;
        const bool range = used > 0 && !_ZIZtoken_decimal(token, used, &prefix, nullptr);
        if (used > 0 && !range) *value = prefix;
        _ZIZtoken_error(reader, range ? 0 : (int)used, nullptr);
        ZIZreport_warning("%s invalid.  Remember not to use punctuation.\n", label);
        return 0;
    }
    return 1;
}

int _ZIZtoken_read_float2(_ZIZtoken_reader* reader, float value[2], const char* label) {
    return _ZIZtoken_read_float(reader, &value[0], label) && _ZIZtoken_read_float(reader, &value[1], label);
}

int _ZIZtoken_read_float3(_ZIZtoken_reader* reader, float value[3], const char* label) {
    return _ZIZtoken_read_float(reader, &value[0], label) && _ZIZtoken_read_float(reader, &value[1], label) &&
           _ZIZtoken_read_float(reader, &value[2], label);
}

u8 _ZIZtoken_read_color(_ZIZtoken_reader* reader, u8* r, u8* g, u8* b, const char* label) {
    if (!reader || !r || !g || !b)
        return 0;
    if (!label)
        label = "Color";
    char* token = _ZIZtoken_next(reader);
    if (!token) {
        _ZIZtoken_error(reader, 0, nullptr);
        ZIZreport_warning("%s missing.\n", label);
        return 0;
    }
    char* end = token;
    unsigned long word = 0;
    // The usual form, "0x" and up to eight hex digits, is read here; any
    // other goes through the C conversion, whose rule it follows.
    std::size_t digits = 0;
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        for (const char* h = token + 2; digits <= 8; h++, digits++) {
            const char c = *h, l = (char)(c | 0x20);
            if (c >= '0' && c <= '9') word = word * 16 + (unsigned long)(c - '0');
            else if (l >= 'a' && l <= 'f') word = word * 16 + (unsigned long)(l - 'a' + 10);
            else break;
        }
        if (digits >= 1 && digits <= 8 && token[2 + digits] == '\0') end = token + 2 + digits;
    }
    if (end == token) word = std::strtoul(token, &end, 16);
    if (*end || end == token) {
        _ZIZtoken_error(reader, (int)(end - token), nullptr);
        ZIZreport_warning("%s invalid.\n", label);
        return 0;
    }
    // The read took the whole token: its end is the token's length.
    unsigned rgb = end - token == 5 ? ZIZcolor_from12((int)(word & 0xFFFu)) : (unsigned)(word & 0xFFFFFFu);
    *r = (u8)(rgb >> 16);
    *g = (u8)(rgb >> 8);
    *b = (u8)rgb;
    return 1;
}
