/* core/tokenizer.h: the line tokenizer that every text file of the engine is
 * read through (NFF text, Wavefront OBJ with its material and map files,
 * SLP, light files).
 *
 * A reader holds exactly one current line of a text stream, split into
 * blank-separated tokens (blank, tab, CR, LF), with the caller's comment
 * marker and everything after it dropped, and a trailing backslash joining
 * the next physical line on. Tokens are handed out one at a time with a
 * one-step unget; typed readers convert floats and hexadecimal colours with
 * uniform messages; a parse error prints the line with a caret under the
 * place that failed:
 *
 *   ZIZ Warning: Line 12 in 'cube.nff'.
 *   4 0 1 2,3 0xf00
 *          ^
 *   ZIZ Warning: Vertex index invalid.
 *
 * Token pointers stay valid until the next line is read. End of file is
 * final: every later read gives 0 or null.
 */
#ifndef CORE_TOKENIZER_H
#define CORE_TOKENIZER_H

#include <cstdio>

#include "ziz/types.h"

/* Longest physical line kept whole; a longer one arrives in pieces of this
 * many characters less one, each counted as a line of its own. */
#define ZIZ_TOKEN_LINE 1024
/* Tokens kept per line; tokens beyond these are dropped (the longest line
 * any format needs, a polygon of 256 corners with its colour and options,
 * fits). */
#define ZIZ_TOKEN_MAX 266

/* One open text file. Made by _ZIZtoken_open, freed by _ZIZtoken_close. */
struct _ZIZtoken_reader {
    const char* filename;     /* as given to _ZIZtoken_open, not copied: used in reports */
    std::FILE* stream;        /* the text stream read */
    int callers_stream;       /* 1: the caller handed the stream in and closes it itself */
    const char* separators;   /* " \t\r\n" */
    const char* comment;      /* the caller's comment marker, or null for none */
    const char* continuation; /* "\\" */
    int line_count;           /* physical lines read so far */
    char raw[ZIZ_TOKEN_LINE]; /* the line as read, line end included, for reports */
    char line[ZIZ_TOKEN_LINE]; /* copy of raw cut into NUL-terminated tokens in place */
    int token_count;          /* tokens of the current line after comment and continuation */
    char* tokens[ZIZ_TOKEN_MAX]; /* the tokens, pointing into line */
    int continued;            /* 1: the current line ended with a continuation */
    int cursor;               /* next token to hand out = position (from 1) of the last taken */
    int at_end;               /* 1 once the stream has ended: no line is read again */
};

/* Opens a reader on an open text stream (kept open by _ZIZtoken_close), or,
 * with a null stream, on the named file opened for reading ("Can't open
 * '%s' for input\n" and null when that fails). comment is the comment
 * marker ("//" for NFF text), or null. The first line is read already. */
[[nodiscard]] _ZIZtoken_reader* _ZIZtoken_open(const char* filename, std::FILE* stream, const char* comment);
/* Closes the stream unless the caller handed it in, and frees the reader.
 * Null is ignored. */
void _ZIZtoken_close(_ZIZtoken_reader* reader);

/* Reads the next physical line: 1, or 0 at end of file (nothing changed). */
int _ZIZtoken_read_line(_ZIZtoken_reader* reader);
/* Drops what is left of the current line and reads lines until one has a
 * token: 1, or 0 at end of file. */
int _ZIZtoken_next_line(_ZIZtoken_reader* reader);
/* The next token of the logical line (continued lines followed), or null
 * at its end. */
char* _ZIZtoken_next(_ZIZtoken_reader* reader);
/* The next token, reading on over lines without tokens; null at end of
 * file. */
char* _ZIZtoken_next_any(_ZIZtoken_reader* reader);
/* Puts the last token taken from the current line back: 1, or 0 when none
 * was taken. */
int _ZIZtoken_unget(_ZIZtoken_reader* reader);
/* Position (from 1) on its line of the last token taken; 0 when none. */
int _ZIZtoken_index(const _ZIZtoken_reader* reader);
/* Tokens of the current line. */
int _ZIZtoken_count(const _ZIZtoken_reader* reader);

/* The parse-error report: the warning "Line %d in '%s'.\n", the raw line,
 * a caret under the last token taken (under the place just after the line's
 * last token when a value was missing there), moved right by extra columns,
 * then text when not null. 1 when printed; 0 (nothing printed) when no
 * token was taken from the current line. */
int _ZIZtoken_error(_ZIZtoken_reader* reader, int extra, const char* text);

/* The file name and line of the first error report since the last clear,
 * so a caller can name the place in the user's file; null when none. The
 * name lives until the next clear. */
const char* _ZIZtoken_firsterror(int* line);
/* Why the first error report since the last clear was made: the text it
 * gave, or, when it gave none, the warning the reader wrote next ("" until
 * that comes); null when there was no report. Lives until the next clear. */
const char* _ZIZtoken_firstreason();
void _ZIZtoken_clearerror();
/* Reports a place found wrong after its file was read (a polygon the engine
 * refuses once the whole file is parsed): "Line %d in '%s'." as
 * _ZIZtoken_error heads its report, then text when not null; the place
 * counts as an error report for _ZIZtoken_firsterror. */
void _ZIZtoken_placeerror(const char* filename, int line, const char* text);

/* A number of a model file: the whole of text[0, length) must be a decimal
 * number (optional sign, digits with an optional '.', an optional exponent)
 * whose value a float holds. 1 with the value stored; else 0, the value
 * untouched, and *used (when not null) the characters that still form a
 * decimal number by their spelling (all of them for a number out of the
 * float range), where a report points. So
 * "nan", "inf", hex floats, "1,5" and 1e39 are refused, the same in every
 * locale. */
u8 _ZIZtoken_decimal(const char* text, std::size_t length, float* value, std::size_t* used);

/* Typed readers: take the next token(s) and convert them; a missing or bad
 * value gets the error report and the warning "%s missing.\n" or "%s
 * invalid.  Remember not to use punctuation.\n" (colours: "%s invalid.\n")
 * with the label, and 0. Floats are read by _ZIZtoken_decimal; a float
 * with trailing characters still stores the decimal number it begins with,
 * one out of range or not finite stores nothing. */
u8 _ZIZtoken_read_float(_ZIZtoken_reader* reader, float* value, const char* label);
int _ZIZtoken_read_float2(_ZIZtoken_reader* reader, float value[2], const char* label);
int _ZIZtoken_read_float3(_ZIZtoken_reader* reader, float value[3], const char* label);
/* A hexadecimal colour (an optional 0x); a token of exactly 5 characters
 * is 0xRGB, widened by nibble times 17; any other length 0xRRGGBB. */
u8 _ZIZtoken_read_color(_ZIZtoken_reader* reader, u8* r, u8* g, u8* b, const char* label);

/* Splits text in place at the separators: writes a NUL after each token
 * and points tokens[] at them. tokens must hold ZIZ_TOKEN_MAX pointers;
 * tokens beyond that are dropped. Returns the number stored. */
int _ZIZtoken_split(char* text, char** tokens, const char* separators);

/* The display column of column col of line: each character before it counts
 * one, a tab moves on to the next multiple of 8; the walk stops at the
 * line's end. */
int _ZIZtoken_column(const char* line, int col);

#endif
