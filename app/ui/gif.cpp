/* app/ui/gif.cpp: the GIF reader and its LZW decoder (see gif.h).
 *
 * The decoder is the GIF standard's variable-length-code LZW with 12-bit
 * codes at most: codes come least significant bit first out of the image
 * data's sub-blocks; each decoded string is pushed backwards on a stack by
 * following the prefix chain from its last index to its first, then popped
 * into the line of the row being decoded. Every table entry's prefix is a
 * code below the entry itself, so a chain ends within 4096 steps; a code
 * past the next free entry is corrupt data and stops the decoding.
 */
#include "ui/gif.h"

#include "model/utils.h"

#include "xvt/xvt.h"

#include "ziz.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

/* The LZW table's size: codes are at most 12 bits wide. */
#define GIF_TABLE_SIZE 4096
#define GIF_MAX_CODE_BITS 12
/* A 12-bit code stands for at most this many indices (the table's size
 * less the first free code of the smallest code size); so each byte of
 * image data yields at most GIF_TABLE_SIZE * 8 / 12 of them. */
#define GIF_PIXELS_PER_BYTE (GIF_TABLE_SIZE * 8 / GIF_MAX_CODE_BITS + 1)

/* gif_next_code's answer at the sub-block that ends the image data. */
#define GIF_DATA_END (-100)
/* gif_decode's errors beside gif_getbyte's end of file (-1). */
#define GIF_BAD_CODE_SIZE (-20)
#define GIF_BAD_CODE (-21)

/* One reading at a time (the interface thread); gif_read sets every field
 * it uses before decoding, so nothing carries over between readings. */
static struct {
    /* the file, read through a buffer */
    std::FILE* f;
    unsigned char in[65536];
    std::size_t in_pos, in_len; /* in_pos <= in_len <= sizeof in */
    bool eof_warned;            /* the end-of-file warning is given once a reading */
    /* the global colour table, as pixel colours */
    xvt_color colours[256];
    int entries; /* 2..256 */
    /* the image and the row being decoded */
    xvt_image image;
    int width, height;
    int row;         /* image row the next complete line goes to (display order) */
    bool interlaced; /* rows come in four passes */
    int pass;        /* 0..3 while interlaced rows remain, 4 after */
    bool range_warned; /* the colour-out-of-range warning is given once */
    u16 line[GIF_LINE_MAX];
    int line_count; /* indices in line, below width */
    /* LZW decoder */
    int code_size;  /* 2..9 */
    int cur_bits;   /* current code width, code_size + 1 .. 12 */
    int clear, end; /* clear code (1 << code_size), end code (clear + 1) */
    int first_free, next_free; /* first table slot (end + 1), next slot to fill */
    int top_slot;              /* 1 << cur_bits */
    u32 bits;                  /* bits gathered and not yet used, lowest first */
    int bits_left;             /* how many */
    int avail;                 /* bytes of the current sub-block not yet taken */
    u16 stack[GIF_TABLE_SIZE];
    u16 suffix[GIF_TABLE_SIZE];
    u16 prefix[GIF_TABLE_SIZE];
} G;

static const u16 code_mask[13] = {0,     0x1,   0x3,   0x7,   0xF,   0x1F,  0x3F,
                                  0x7F,  0xFF,  0x1FF, 0x3FF, 0x7FF, 0xFFF};

static int gif_getbyte();
static int gif_decode(int width);
static void gif_decode_init(int code_size);
static int gif_next_code();
static void gif_decode_free();
static int gif_put_pixel(const u16* indices, int count);
static bool gif_read_header(const char* path);
static void gif_read_image(const char* path);
static bool gif_skip(long n);

xvt_image gif_read(const char* path) {
    if (path == nullptr) return nullptr;
    G.f = file_open_regular(path);
    if (G.f == nullptr) {
        xvt_dlg_warning("Cannot open GIF file %s\n", path);
        return nullptr;
    }
    G.in_pos = G.in_len = 0;
    G.eof_warned = false;
    G.image = nullptr;
    if (gif_read_header(path)) {
        // Blocks up to the first image, which ends the reading.
        for (;;) {
            const int b = gif_getbyte();
            if (b == 0x2C) {
                gif_read_image(path);
                break;
            }
            if (b != 0x21) break; // the trailer, an unknown block or the end
            // An extension: its label, then sub-blocks up to a size of 0.
            if (gif_getbyte() < 0) break;
            int size;
            while ((size = gif_getbyte()) > 0)
                if (!gif_skip(size)) break;
            if (size < 0) break;
        }
    }
    std::fclose(G.f);
    G.f = nullptr;
    xvt_image image = G.image;
    G.image = nullptr;
    return image;
}

/* ---- File ---------------------------------------------------------------- */

/* The next byte of the file, or -1 at its end (with the warning "Premature
 * End Of File reading GIF image\n" the first time in a reading). */
static int gif_getbyte() {
    if (G.in_pos == G.in_len) {
        G.in_len = std::fread(G.in, 1, sizeof G.in, G.f);
        G.in_pos = 0;
        if (G.in_len == 0) {
            if (!G.eof_warned) xvt_dlg_warning("Premature End Of File reading GIF image\n");
            G.eof_warned = true;
            return -1;
        }
    }
    return G.in[G.in_pos++];
}

/* Passes over n bytes; false at the end of the file. */
static bool gif_skip(long n) {
    for (; n > 0; --n)
        if (gif_getbyte() < 0) return false;
    return true;
}

/* Bytes of the file not yet read. */
static long long gif_bytes_left() {
    struct stat st;
    if (fstat(fileno(G.f), &st) != 0) return 0;
    return (long long)st.st_size - (long long)std::ftell(G.f) + (long long)(G.in_len - G.in_pos);
}

/* The signature, the logical screen descriptor and the global colour
 * table; false, after a warning, when the file is not read further. */
static bool gif_read_header(const char* path) {
    unsigned char h[13];
    bool ok = true;
    for (unsigned char& b : h) {
        if (G.in_pos == G.in_len) {
            G.in_len = std::fread(G.in, 1, sizeof G.in, G.f);
            G.in_pos = 0;
            if (G.in_len == 0) {
                ok = false;
                break;
            }
        }
        b = G.in[G.in_pos++];
    }
    // "GIF", two digits and a letter: "87a", "89a".
    ok = ok && std::memcmp(h, "GIF", 3) == 0 && h[3] >= '0' && h[3] <= '9' && h[4] >= '0' &&
         h[4] <= '9' && h[5] >= 'A' && h[5] <= 'z';
    const int flags = h[10];
    if (!ok || (flags & 0x80) == 0) {
        xvt_dlg_warning("Invalid GIF file format: %s\n", path);
        return false;
    }
    G.entries = 2 << (flags & 7);
    for (int i = 0; i < G.entries; ++i) {
        const int r = gif_getbyte(), g = gif_getbyte(), b = gif_getbyte();
        if (b < 0) return false;
        G.colours[i] = ((xvt_color)r << 16) | ((xvt_color)g << 8) | (xvt_color)b;
    }
    return true;
}

/* The image descriptor after its 0x2C: makes the image and decodes it into
 * G.image (left null when none is made). */
static void gif_read_image(const char* path) {
    int d[9];
    for (int& b : d)
        if ((b = gif_getbyte()) < 0) return;
    const int width = d[4] | (d[5] << 8);
    const int height = d[6] | (d[7] << 8);
    const int flags = d[8];
    // A local colour table is not used; its bytes are not image data.
    if ((flags & 0x80) != 0 && !gif_skip(3L << ((flags & 7) + 1))) return;
    if (width < 1 || height < 1 || width > GIF_LINE_MAX ||
        (long long)width * height > XVT_IMAGE_PIXELS_MAX) {
        xvt_dlg_warning("Unsupported GIF image size %d x %d in %s\n", width, height, path);
        return;
    }
    // The data cannot describe more pixels than this; a header that says
    // otherwise makes no image.
    if ((long long)width * height > gif_bytes_left() * GIF_PIXELS_PER_BYTE) {
        xvt_dlg_warning("Premature End Of File reading GIF image\n");
        G.eof_warned = true;
        return;
    }
    G.image = xvt_image_create(XVT_IMAGE_RGB, width, height);
    if (G.image == nullptr) {
        xvt_dlg_warning("Can't allocate space for image");
        return;
    }
    G.width = width;
    G.height = height;
    G.row = 0;
    G.interlaced = (flags & 0x40) != 0;
    G.pass = 0;
    G.range_warned = false;
    const int r = gif_decode(width);
    if (r == GIF_BAD_CODE_SIZE || r == GIF_BAD_CODE) xvt_dlg_warning("Invalid GIF image data in %s\n", path);
}

/* ---- LZW decoder ----------------------------------------------------------- */

/* Sets the decoder to a fresh table for codes of code_size bits. */
static void gif_decode_init(int code_size) {
    G.code_size = code_size;
    G.cur_bits = code_size + 1;
    G.clear = 1 << code_size;
    G.end = G.clear + 1;
    G.first_free = G.next_free = G.end + 1;
    G.top_slot = 1 << G.cur_bits;
    G.bits = 0;
    G.bits_left = 0;
    G.avail = 0;
}

/* The next code of the current width; a negative value at the end of the
 * file, GIF_DATA_END at the sub-block of size 0 that ends the data. The
 * bytes of a sub-block are taken as they are needed, so a file cut inside
 * one still gives every code it holds. */
static int gif_next_code() {
    while (G.bits_left < G.cur_bits) {
        if (G.avail == 0) {
            const int size = gif_getbyte();
            if (size < 0) return size;
            if (size == 0) return GIF_DATA_END;
            G.avail = size;
        }
        const int b = gif_getbyte();
        if (b < 0) return b;
        G.bits |= (u32)b << G.bits_left;
        G.bits_left += 8;
        --G.avail;
    }
    const int code = (int)(G.bits & code_mask[G.cur_bits]);
    G.bits >>= G.cur_bits;
    G.bits_left -= G.cur_bits;
    return code;
}

/* Nothing to free: the tables live in the module's record. Kept as the one
 * place a decoding ends. */
static void gif_decode_free() {
    G.line_count = 0;
}

/* Puts count indices of the stack, last pushed first, into the line,
 * writing each line that fills. */
static void gif_output(int sp) {
    while (sp > 0) {
        G.line[G.line_count++] = G.stack[--sp];
        if (G.line_count == G.width) {
            gif_put_pixel(G.line, G.line_count);
            G.line_count = 0;
        }
    }
}

/* Decodes the image data into the image, rows of width indices. 0 after
 * the end code (or the sub-block that ends the data); a negative value for
 * the end of the file, GIF_BAD_CODE_SIZE or GIF_BAD_CODE. */
static int gif_decode(int width) {
    const int size = gif_getbyte();
    if (size < 0) return size;
    if (size < 2 || size > 9) return GIF_BAD_CODE_SIZE;
    gif_decode_init(size);
    G.width = width;
    G.line_count = 0;
    int old = -1, first = 0, result = 0;
    for (;;) {
        int c = gif_next_code();
        if (c == GIF_DATA_END || c == G.end) break;
        if (c < 0) {
            result = c;
            break;
        }
        if (c == G.clear || old < 0) {
            // A fresh table; data that does not start with a clear code is
            // read as if it did.
            if (c == G.clear) {
                G.cur_bits = G.code_size + 1;
                G.next_free = G.first_free;
                G.top_slot = 1 << G.cur_bits;
                while ((c = gif_next_code()) == G.clear) {
                }
                if (c == GIF_DATA_END || c == G.end) break;
                if (c < 0) {
                    result = c;
                    break;
                }
            }
            if (c >= G.next_free) c = 0;
            old = first = c;
            G.stack[0] = (u16)c;
            gif_output(1);
            continue;
        }
        int sp = 0;
        int code = c;
        if (c >= G.next_free) {
            if (c > G.next_free) {
                result = GIF_BAD_CODE;
                break;
            }
            // The string being defined: the old one and its own first index.
            G.stack[sp++] = (u16)first;
            code = old;
        }
        // Each entry's prefix is below the entry, so this ends; the stack
        // holds the longest string (the table less its literals) and more.
        while (code >= G.first_free) {
            G.stack[sp++] = G.suffix[code];
            code = G.prefix[code];
        }
        G.stack[sp++] = (u16)code;
        first = code;
        if (G.next_free < G.top_slot) {
            G.suffix[G.next_free] = (u16)first;
            G.prefix[G.next_free] = (u16)old;
            ++G.next_free;
        }
        old = c;
        if (G.next_free >= G.top_slot && G.cur_bits < GIF_MAX_CODE_BITS) {
            G.top_slot <<= 1;
            ++G.cur_bits;
        }
        gif_output(sp);
    }
    // A partly filled last line still goes in when the data ended as it
    // should; after an error only whole rows stand.
    if (result == 0 && G.line_count > 0) gif_put_pixel(G.line, G.line_count);
    gif_decode_free();
    return result;
}

/* Moves to the next image row in display order: one after another, or
 * for an interlaced image every 8th row from 0, every 8th from 4, every
 * 4th from 2, then every 2nd from 1. */
static void gif_next_row() {
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    if (!G.interlaced) {
        ++G.row;
        return;
    }
    G.row += step[G.pass];
    while (G.row >= G.height && G.pass < 4) {
        if (++G.pass < 4) G.row = start[G.pass];
    }
}

/* Writes count indices as the current row's pixels from its left, then
 * moves to the next row. An index past the colour table ends the row there
 * (its other pixels stay black), with a warning once a reading. Rows past
 * the image are dropped. Answers 0. */
static int gif_put_pixel(const u16* indices, int count) {
    const bool inside = G.row < G.height && G.pass < 4;
    for (int x = 0; inside && x < count; ++x) {
        if (indices[x] >= G.entries) {
            if (!G.range_warned) xvt_dlg_warning("Error - GIF Image Map Colour out of range\n");
            G.range_warned = true;
            break;
        }
        xvt_image_set_pixel(G.image, x, G.row, G.colours[indices[x]]);
    }
    gif_next_row();
    return 0;
}
