/* render/targa.cpp: the Targa picture reader.
 *
 * It takes a whole image at its own size: types 1, 2, 3 (colour-mapped,
 * true colour, grey) and 9, 10, 11 (the same run-length encoded), pixels of
 * 8, 15, 16, 24 or 32 bits, colour maps of 8, 15, 16, 24 or 32-bit entries.
 * Texels are red, green, blue, alpha with alpha 0 for pure black, rows from
 * the bottom of the picture up.
 *
 * What is promised for bad files: a header that cannot be read is a
 * failure, never a success; the pixel count is held against the bytes that
 * follow the header (at least one byte per pixel, or one packet header and
 * one pixel per 128 pixels when run-length encoded) before anything is
 * allocated; a file that ends early is a failure. Each failure writes one
 * complaint on standard error, as every Targa complaint does.
 */
#include "render/targa.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/texseam.h" // _ZIZtexseam_openfile
#include "ziz/services.h" // _ZIZmem_alloc, ZIZfree

/* ---- Constants ---------------------------------------------------------- */

/* Bytes of the fixed Targa header. */
#define TGA_HEADER_BYTES 18

/* Entries of the colour table that mapped pixels index; larger indices
 * give black. */
#define TGA_MAP_ENTRIES 256

/* Pixels one run-length packet covers at most. */
#define TGA_PACKET_PIXELS 128

/* Descriptor bit: the first row of the file is the top of the picture. */
#define TGA_TOP_TO_BOTTOM 0x20

/* ---- Types -------------------------------------------------------------- */

/* The fixed header (little-endian words). */
struct TgaHeader {
    u8 idlength;   /* bytes of image ID after the header */
    u8 maptype;    /* 1: a colour map follows the ID */
    u8 type;       /* 1, 2, 3, 9, 10, 11 */
    u16 mapfirst;  /* colour index of the first map entry */
    u16 maplength; /* map entries */
    u8 mapsize;    /* bits per map entry */
    u16 width;
    u16 height;
    u8 depth;      /* bits per pixel */
    u8 descriptor; /* bit 5: top to bottom */
};

/* One image being read: the open file, its error flag, the run-length
 * state and the colour table. */
struct TgaReader {
    std::FILE* file;
    u8 error;    /* set at the end of the file or on a read error */
    u8 rle;      /* run-length encoded */
    u8 mapped;   /* pixels are colour indices */
    int depth;   /* bits per pixel */
    s32 runleft; /* pixels left in the current packet */
    u8 repeat;   /* the current packet repeats runtexel */
    u8 runtexel[4];
    u8 map[TGA_MAP_ENTRIES][4];
};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool read_header(std::FILE* file, TgaHeader* header);
static int check_format(const char* name, const TgaHeader* h);
static u8 read_byte(TgaReader* reader);
static void decode(int depth, const u8* bytes, u8 out[4]);
static void read_map(TgaReader* reader, const TgaHeader* h);
static void read_pixel(TgaReader* reader, u8 out[4]);
static void next_texel(TgaReader* reader, u8 out[4]);

/* ---- Public functions --------------------------------------------------- */

int _ZIZtga_read_picture(const char* file, _ZIZpicture* picture) {
    if (picture == nullptr) return 1;
    std::memset(picture, 0, sizeof *picture);
    if (file == nullptr) return 1;
    std::FILE* f = _ZIZtexseam_openfile(file);
    if (f == nullptr) return 1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);

    TgaHeader h;
    if (size < 0 || !read_header(f, &h)) {
        std::fprintf(stderr, "IO Error reading %s\n", file);
        std::fclose(f);
        return 1;
    }
    if (check_format(file, &h) != 0) {
        std::fclose(f);
        return 1;
    }
    TgaReader reader;
    std::memset(&reader, 0, sizeof reader);
    reader.file = f;
    reader.rle = h.type >= 9;
    reader.mapped = h.type == 1 || h.type == 9;
    reader.depth = h.depth;
    read_map(&reader, &h);

    // Every pixel needs bytes of its own in the file, or a share of a
    // packet when encoded: more pixels than that is a lie of the header.
    const long mapbytes = h.maptype == 1 ? (long)h.maplength * ((h.mapsize + 7) / 8) : 0;
    const long remaining = size - TGA_HEADER_BYTES - h.idlength - mapbytes;
    const std::uint64_t pixels = (std::uint64_t)h.width * h.height;
    const std::uint64_t bpp = (std::uint64_t)(h.depth + 7) / 8;
    const std::uint64_t least =
        reader.rle ? (pixels + TGA_PACKET_PIXELS - 1) / TGA_PACKET_PIXELS * (1 + bpp)
                   : pixels * bpp;
    if (reader.error || pixels == 0 || remaining < 0 || least > (std::uint64_t)remaining) {
        std::fprintf(stderr, "- %s - error in reading\n", file);
        std::fclose(f);
        return 1;
    }

    u8* texels = (u8*)_ZIZmem_alloc((size_t)pixels * 4);
    const bool toptobottom = (h.descriptor & TGA_TOP_TO_BOTTOM) != 0;
    for (int y = 0; y < h.height && !reader.error; y++) {
        const int row = toptobottom ? h.height - 1 - y : y;
        u8* out = texels + (size_t)row * h.width * 4;
        for (int x = 0; x < h.width; x++)
            next_texel(&reader, out + (size_t)x * 4);
    }
    std::fclose(f);
    if (reader.error) {
        std::fprintf(stderr, "- %s - error in reading\n", file);
        ZIZfree(texels);
        return 1;
    }
    picture->width = h.width;
    picture->height = h.height;
    picture->texels = texels;
    return 0;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The 18 header bytes, then the image ID skipped. False when the file ends
 * first. */
static bool read_header(std::FILE* file, TgaHeader* h) {
    u8 b[TGA_HEADER_BYTES];
    if (std::fread(b, 1, sizeof b, file) != sizeof b) return false;
    h->idlength = b[0];
    h->maptype = b[1];
    h->type = b[2];
    h->mapfirst = (u16)(b[3] | b[4] << 8);
    h->maplength = (u16)(b[5] | b[6] << 8);
    h->mapsize = b[7];
    h->width = (u16)(b[12] | b[13] << 8);
    h->height = (u16)(b[14] | b[15] << 8);
    h->depth = b[16];
    h->descriptor = b[17];
    for (int i = 0; i < h->idlength; i++)
        if (std::fgetc(file) == EOF) return false;
    return true;
}

static bool valid_size(int bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

/* The type and pixel sizes the reading knows; 1 with the complaint
 * written otherwise. Mapped pixels are indices of 8 or 16 bits. */
static int check_format(const char* name, const TgaHeader* h) {
    const int type = h->type;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) {
        std::fprintf(stderr, "%s - unknown Targa image type %d\n", name, type);
        return 1;
    }
    if (type == 1 || type == 9) {
        if (h->maptype != 1) {
            std::fprintf(stderr, "%s - mapped image (type %d) with color map type != 1\n", name,
                         type);
            return 1;
        }
        if (!valid_size(h->mapsize)) {
            std::fprintf(stderr, "%s - unknown colormap pixel size - %d\n", name, h->mapsize);
            return 1;
        }
        if (h->depth != 8 && h->depth != 16) {
            std::fprintf(stderr, "%s - unknown pixel size - %d\n", name, h->depth);
            return 1;
        }
    } else if (!valid_size(h->depth)) {
        std::fprintf(stderr, "%s - unknown pixel size - %d\n", name, h->depth);
        return 1;
    }
    return 0;
}

static u8 read_byte(TgaReader* reader) {
    const int c = std::fgetc(reader->file);
    if (c == EOF) {
        reader->error = 1;
        return 0;
    }
    return (u8)c;
}

/* File bytes of one pixel (or map entry) to a texel. */
static void decode(int depth, const u8* b, u8 out[4]) {
    if (depth == 8) {
        out[0] = out[1] = out[2] = b[0];
    } else if (depth == 15 || depth == 16) {
        const unsigned lo = b[0], hi = b[1];
        out[0] = (u8)((hi & 0x7C) * 2);
        out[1] = (u8)(((hi * 64) + ((lo & 0xE0) / 4)) % 256);
        out[2] = (u8)((lo * 8) % 256);
    } else {
        out[0] = b[2];
        out[1] = b[1];
        out[2] = b[0];
    }
    out[3] = (out[0] | out[1] | out[2]) ? 0xFF : 0x00;
}

/* The colour map after the ID: into the table for mapped images, skipped
 * for the others (it is not pixel data). */
static void read_map(TgaReader* reader, const TgaHeader* h) {
    if (h->maptype != 1) return;
    const int bytes = (h->mapsize + 7) / 8;
    for (int i = 0; i < h->maplength && !reader->error; i++) {
        u8 b[4] = {0, 0, 0, 0};
        for (int k = 0; k < bytes && k < 4; k++)
            b[k] = read_byte(reader);
        for (int k = 4; k < bytes; k++)
            (void)read_byte(reader);
        const int index = h->mapfirst + i;
        if (reader->mapped && index < TGA_MAP_ENTRIES && valid_size(h->mapsize))
            decode(h->mapsize, b, reader->map[index]);
    }
}

static void read_pixel(TgaReader* reader, u8 out[4]) {
    const int bytes = (reader->depth + 7) / 8;
    u8 b[4] = {0, 0, 0, 0};
    for (int k = 0; k < bytes && k < 4; k++)
        b[k] = read_byte(reader);
    if (reader->mapped) {
        const unsigned index = b[0] | (bytes > 1 ? (unsigned)b[1] << 8 : 0u);
        if (index < TGA_MAP_ENTRIES)
            std::memcpy(out, reader->map[index], 4);
        else
            std::memset(out, 0, 4);
    } else {
        decode(reader->depth, b, out);
    }
}

/* The next texel, through the run-length packets when encoded. Packets may
 * run across row ends. */
static void next_texel(TgaReader* reader, u8 out[4]) {
    if (!reader->rle) {
        read_pixel(reader, out);
        return;
    }
    if (reader->runleft == 0) {
        const u8 packet = read_byte(reader);
        reader->repeat = (packet & 0x80) != 0;
        reader->runleft = (packet & 0x7F) + 1;
        if (reader->repeat) read_pixel(reader, reader->runtexel);
    }
    if (reader->repeat)
        std::memcpy(out, reader->runtexel, 4);
    else
        read_pixel(reader, out);
    reader->runleft--;
}
