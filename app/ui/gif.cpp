/* app/ui/gif.cpp: the GIF reader and its LZW decoder (see gif.h).
 *
 * The decoder is the GIF standard's variable-length-code LZW with 12-bit
 * codes at most: codes come least significant bit first out of the image
 * data's sub-blocks (joined a piece at a time into one run of bytes); each decoded
 * string is written as colours into the row being decoded, from its last
 * index back to its first, by following the prefix chain (the table keeps
 * each entry's length, last colour and prefix). Every table entry's prefix
 * is a code below the entry itself, so a chain ends within 4096 steps; a
 * code past the next free entry is corrupt data and stops the decoding.
 */
#include "ui/gif.h"

#include "model/utils.h"

#include "xvt/xvt.h"

#include "ziz.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the bit reader loads eight bytes of codes, lowest first, in one word");

/* The LZW table's size: codes are at most 12 bits wide. */
#define GIF_TABLE_SIZE 4096
#define GIF_MAX_CODE_BITS 12
/* A 12-bit code stands for at most this many indices (the table's size
 * less the first free code of the smallest code size); so each byte of
 * image data yields at most GIF_TABLE_SIZE * 8 / 12 of them. */
#define GIF_PIXELS_PER_BYTE (GIF_TABLE_SIZE * 8 / GIF_MAX_CODE_BITS + 1)

/* Bytes of image data joined at a time for the bit reader. */
#define GIF_CHUNK_BYTES 65536

/* The colour of an index past the colour table: no 0xRRGGBB colour. */
#define GIF_NO_COLOUR 0xFF000000u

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
    /* the global colour table, as pixel colours; every index a code can
     * carry (code sizes up to 9) past its entries holds GIF_NO_COLOUR */
    xvt_color colours[512];
    int entries; /* 2..256 */
    /* the image and the row being decoded */
    xvt_image image;
    int width, height;
    int row;         /* image row the next complete line goes to (display order) */
    bool interlaced; /* rows come in four passes */
    int pass;        /* 0..3 while interlaced rows remain, 4 after */
    bool range_warned; /* the colour-out-of-range warning is given once */
    xvt_color line[GIF_LINE_MAX]; /* colours of the row being decoded */
    /* LZW decoder */
    int code_size;  /* 2..9 */
    int cur_bits;   /* first code width, code_size + 1 */
    int clear, end; /* clear code (1 << code_size), end code (clear + 1) */
    int first_free, next_free; /* first table slot (end + 1); next slot to fill, at first */
    int top_slot;              /* 1 << cur_bits */
    unsigned char chunk[GIF_CHUNK_BYTES]; /* image data, sub-blocks joined, a piece at a time */
    int block_left;                       /* bytes of the current sub-block not yet joined */
    bool data_ended;                      /* no more data to join */
    xvt_color stack[GIF_TABLE_SIZE];  /* a string that runs over a row's end */
    xvt_color suffix[GIF_TABLE_SIZE]; /* each entry's last colour */
    u16 prefix[GIF_TABLE_SIZE];       /* each entry's string less its last index: a code below the entry */
    u16 length[GIF_TABLE_SIZE];       /* each entry's string length, 2..4095 */
} G;

static const u16 code_mask[13] = {0,     0x1,   0x3,   0x7,   0xF,   0x1F,  0x3F,
                                  0x7F,  0xFF,  0x1FF, 0x3FF, 0x7FF, 0xFFF};

static int gif_getbyte();
static int gif_decode(int width);
static void gif_decode_init(int code_size);
static void gif_decode_free();
static int gif_put_pixel(const xvt_color* colours, int count);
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
    for (xvt_color& c : G.colours) c = GIF_NO_COLOUR;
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

/* The codes' bit reader over the joined image data in G.chunk. Kept in a local
 * record of gif_decode, so that its fields stay in registers in the loop. */
struct gif_codes {
    const unsigned char* data; /* G.chunk */
    std::size_t pos, size;     /* next byte to take, <= size <= GIF_CHUNK_BYTES */
    bool cut;                  /* the file ended inside the data */
    std::uint64_t bits;        /* bits taken and not yet used, lowest first */
    int bits_left;             /* how many of them count, 0..63 */
    int cur_bits;              /* current code width, code size + 1 .. 12 */
};

/* Sets the decoder to a fresh table for codes of code_size bits. */
static void gif_decode_init(int code_size) {
    G.code_size = code_size;
    G.cur_bits = code_size + 1;
    G.clear = 1 << code_size;
    G.end = G.clear + 1;
    G.first_free = G.next_free = G.end + 1;
    G.top_slot = 1 << G.cur_bits;
}

/* Moves the bytes of r not yet taken to the start of the chunk and joins
 * more of the image data's sub-blocks (a size byte, then that many bytes,
 * up to a size of 0) after them, up to the chunk's size. At the end of the
 * data G.data_ended is set, and r.cut when the file ended first (the
 * warning is given then). */
static void gif_refill(gif_codes& r) {
    const std::size_t keep = r.size - r.pos;
    std::memmove(G.chunk, G.chunk + r.pos, keep);
    r.pos = 0;
    r.size = keep;
    while (r.size < sizeof G.chunk && !G.data_ended) {
        if (G.block_left == 0) {
            const int size = gif_getbyte();
            G.data_ended = size <= 0;
            r.cut = size < 0;
            G.block_left = size > 0 ? size : 0;
            continue;
        }
        if (G.in_pos == G.in_len && gif_getbyte() >= 0) --G.in_pos; // refill the file's buffer
        if (G.in_pos == G.in_len) {
            G.data_ended = r.cut = true;
            break;
        }
        const std::size_t k = std::min({(std::size_t)G.block_left, sizeof G.chunk - r.size, G.in_len - G.in_pos});
        std::memcpy(G.chunk + r.size, G.in + G.in_pos, k);
        G.in_pos += k;
        r.size += k;
        G.block_left -= (int)k;
    }
}

/* The next code of the current width, least significant bit first; -1 when
 * the data runs out where the file ended, GIF_DATA_END where the data
 * ended with its sub-block of size 0. Away from the data's end the bits
 * are topped up eight bytes at a time; the bits past the whole bytes
 * counted are the following bytes' own, so taking them again later ORs
 * the same values. */
static inline int gif_next_code(gif_codes& r) {
    if (r.bits_left < r.cur_bits) {
        if (r.size - r.pos < 8 && !G.data_ended) gif_refill(r);
        if (r.size - r.pos >= 8) {
            std::uint64_t v;
            std::memcpy(&v, r.data + r.pos, sizeof v);
            r.bits |= v << r.bits_left;
            const int take = (63 - r.bits_left) >> 3;
            r.pos += (std::size_t)take;
            r.bits_left += take * 8;
        } else {
            while (r.bits_left < r.cur_bits) {
                if (r.pos == r.size) return r.cut ? -1 : GIF_DATA_END;
                r.bits |= (std::uint64_t)r.data[r.pos++] << r.bits_left;
                r.bits_left += 8;
            }
        }
    }
    const int code = (int)(r.bits & code_mask[r.cur_bits]);
    r.bits >>= r.cur_bits;
    r.bits_left -= r.cur_bits;
    return code;
}

/* Ends a decoding: the joined data is let go (the tables live in the
 * module's record). */
static void gif_decode_free() {
    G.block_left = 0;
    G.data_ended = true;
}

/* Writes the colours of the string of code c, whose length is len and
 * whose last code in the chain is a literal, into out[0 .. len - 1] from
 * its end backwards; answers its first index. */
static inline int gif_string(int c, int len, int first_free, xvt_color* out) {
    const xvt_color* const suffix = G.suffix;
    const u16* const prefix = G.prefix;
    int p = len - 1;
    while (c >= first_free) {
        out[p--] = suffix[c];
        c = prefix[c];
    }
    out[p] = G.colours[c];
    return c;
}

/* Decodes the image data into the image, rows of width indices. 0 after
 * the end code (or the sub-block that ends the data); a negative value for
 * the end of the file, GIF_BAD_CODE_SIZE or GIF_BAD_CODE.
 *
 * Each string is written straight into the row from its end backwards
 * (the table keeps every entry's length); one that runs over the row's end
 * goes through the stack. Every entry's prefix is below the entry, so a
 * chain ends, and a string is shorter than the table. */
static int gif_decode(int width) {
    const int size = gif_getbyte();
    if (size < 0) return size;
    if (size < 2 || size > 9) return GIF_BAD_CODE_SIZE;
    G.width = width;
    gif_decode_init(size);
    G.block_left = 0;
    G.data_ended = false;
    gif_codes r{G.chunk, 0, 0, false, 0, 0, G.cur_bits};
    const int clear = G.clear, end = G.end, first_free = G.first_free;
    int next_free = G.next_free, top_slot = G.top_slot;
    xvt_color* const suffix = G.suffix;
    u16* const prefix = G.prefix;
    u16* const length = G.length;
    xvt_color* const line = G.line;
    const xvt_color* const colours = G.colours;
    int line_count = 0;
    int old = -1, first = 0, result = 0;
    for (;;) {
        int c = gif_next_code(r);
        if (c == GIF_DATA_END || c == end) break;
        if (c < 0) {
            result = c;
            break;
        }
        if (c == clear || old < 0) {
            // A fresh table; data that does not start with a clear code is
            // read as if it did.
            if (c == clear) {
                r.cur_bits = G.code_size + 1;
                next_free = first_free;
                top_slot = 1 << r.cur_bits;
                while ((c = gif_next_code(r)) == clear) {
                }
                if (c == GIF_DATA_END || c == end) break;
                if (c < 0) {
                    result = c;
                    break;
                }
            }
            if (c >= next_free) c = 0;
            old = first = c;
            line[line_count++] = colours[c];
        } else {
            if (c > next_free) {
                result = GIF_BAD_CODE;
                break;
            }
            const int old_len = old < first_free ? 1 : length[old];
            // c == next_free: the string being defined, the old one and
            // its own first index.
            const bool defining = c == next_free;
            const int len = defining ? old_len + 1 : (c < first_free ? 1 : length[c]);
            xvt_color* out = line_count + len <= width ? line + line_count : G.stack;
            if (defining) {
                out[len - 1] = colours[first];
                first = gif_string(old, old_len, first_free, out);
            } else {
                first = gif_string(c, len, first_free, out);
            }
            if (next_free < top_slot) {
                suffix[next_free] = colours[first];
                prefix[next_free] = (u16)old;
                length[next_free] = (u16)(old_len + 1);
                ++next_free;
            }
            old = c;
            if (next_free >= top_slot && r.cur_bits < GIF_MAX_CODE_BITS) {
                top_slot <<= 1;
                ++r.cur_bits;
            }
            if (out == line + line_count) {
                line_count += len;
            } else {
                // Over the row's end: row by row from the stack.
                for (int k = 0; k < len;) {
                    const int n = std::min(len - k, width - line_count);
                    std::memcpy(line + line_count, out + k, (std::size_t)n * sizeof *line);
                    line_count += n;
                    k += n;
                    if (line_count == width) {
                        gif_put_pixel(line, line_count);
                        line_count = 0;
                    }
                }
            }
        }
        if (line_count == width) {
            gif_put_pixel(line, line_count);
            line_count = 0;
        }
    }
    // A partly filled last line still goes in when the data ended as it
    // should; after an error only whole rows stand.
    if (result == 0 && line_count > 0) gif_put_pixel(line, line_count);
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
    if (G.pass >= 4) return; // every pass done: what follows is dropped
    G.row += step[G.pass];
    while (G.row >= G.height && G.pass < 4) {
        if (++G.pass < 4) G.row = start[G.pass];
    }
}

/* Writes count colours (of indices) as the current row's pixels from its
 * left, then moves to the next row. An index past the colour table
 * (GIF_NO_COLOUR) ends the row there, its other pixels staying black, with
 * a warning once a reading. Rows past the image are dropped. Answers 0. */
static int gif_put_pixel(const xvt_color* colours, int count) {
    if (G.row < G.height && G.pass < 4) {
        int x = 0;
        while (x < count && colours[x] != GIF_NO_COLOUR) ++x;
        if (x < count) {
            if (!G.range_warned) xvt_dlg_warning("Error - GIF Image Map Colour out of range\n");
            G.range_warned = true;
        }
        xvt_image_set_row(G.image, G.row, colours, x);
    }
    gif_next_row();
    return 0;
}
