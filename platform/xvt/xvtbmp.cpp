/* xvt/xvtbmp.cpp: the BMP decoder. See xvtbmp.h for what it reads and
 * what it promises for bad input.
 *
 * Provides: xvtbmp_decode.
 *
 * Every field is read through rd16/rd32 with its offset checked against
 * the length first, and the pixel data's extent (rows times padded row
 * length, in 64-bit arithmetic) is compared with the bytes that remain
 * before the output is allocated.
 */
#include "xvt/xvtbmp.h"

#include <cstring>

/* Sizes of the two headers. */
static const std::size_t FILE_HEADER = 14;
static const std::size_t CORE_HEADER = 12;
/* Compression codes read. */
static const std::uint32_t BI_RGB = 0;
static const std::uint32_t BI_BITFIELDS = 3;

/* The layout of the pixels, as the headers give it. */
struct layout {
    int width, height;                /* height already made positive */
    bool top_down;                    /* rows stored top first */
    int bpp;                          /* bits a pixel */
    std::uint32_t mask[3];            /* red, green, blue bit fields (16 and 32 bits) */
    std::vector<std::uint32_t> table; /* colour table, 0xRRGGBB */
    std::size_t pixels;               /* offset of the pixel data */
};

static std::uint32_t rd16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

static std::uint32_t rd32(const unsigned char* p) {
    return rd16(p) | rd16(p + 2) << 16;
}

static bool fail(const char* reason, const char** why, xvtbmp_image* out) {
    if (why != nullptr) *why = reason;
    out->width = out->height = 0;
    out->px.clear();
    return false;
}

/* Reads the information header at data + FILE_HEADER into lay; the caller
 * has checked that its size field is present. Returns null or a reason. */
static const char* read_info(const unsigned char* data, std::size_t len, layout* lay,
                             std::uint32_t* compression, std::uint32_t* colours,
                             std::size_t* table_entry) {
    const unsigned char* h = data + FILE_HEADER;
    std::uint32_t size = rd32(h);
    if (size != CORE_HEADER && size != 40 && size != 52 && size != 56 && size != 64 &&
        size != 108 && size != 124)
        return "unknown information header";
    if (len - FILE_HEADER < size) return "information header cut short";
    std::int32_t w, hgt;
    std::uint32_t planes;
    if (size == CORE_HEADER) {
        w = static_cast<std::int32_t>(rd16(h + 4));
        hgt = static_cast<std::int32_t>(rd16(h + 6));
        planes = rd16(h + 8);
        lay->bpp = static_cast<int>(rd16(h + 10));
        *compression = BI_RGB;
        *colours = 0;
        *table_entry = 3;
    } else {
        w = static_cast<std::int32_t>(rd32(h + 4));
        hgt = static_cast<std::int32_t>(rd32(h + 8));
        planes = rd16(h + 12);
        lay->bpp = static_cast<int>(rd16(h + 14));
        *compression = rd32(h + 16);
        *colours = rd32(h + 32);
        *table_entry = 4;
    }
    if (planes != 1) return "more than one plane";
    if (w <= 0 || hgt == 0 || hgt == INT32_MIN) return "empty picture";
    lay->top_down = hgt < 0;
    lay->width = w;
    lay->height = hgt < 0 ? -hgt : hgt;
    if (lay->width > XVTBMP_SIDE_MAX || lay->height > XVTBMP_SIDE_MAX ||
        static_cast<std::uint64_t>(lay->width) * static_cast<std::uint64_t>(lay->height) >
            XVTBMP_PIXELS_MAX)
        return "picture too large";
    return nullptr;
}

/* The bit fields of a 16- or 32-bit picture: defaults for plain ones, else
 * from the header (V4 and later) or the three words after a 40-byte one. */
static const char* read_masks(const unsigned char* data, std::size_t len, std::uint32_t size,
                              std::uint32_t compression, layout* lay, std::size_t* after) {
    if (compression == BI_RGB) {
        if (lay->bpp == 16) {
            lay->mask[0] = 0x7C00, lay->mask[1] = 0x03E0, lay->mask[2] = 0x001F;
        } else {
            lay->mask[0] = 0xFF0000, lay->mask[1] = 0x00FF00, lay->mask[2] = 0x0000FF;
        }
        return nullptr;
    }
    if (lay->bpp != 16 && lay->bpp != 32) return "bit fields need 16 or 32 bits a pixel";
    std::size_t at = size >= 52 ? FILE_HEADER + 40 : FILE_HEADER + size;
    if (len < at + 12) return "bit fields cut short";
    for (int i = 0; i < 3; ++i) {
        lay->mask[i] = rd32(data + at + 4 * i);
        if (lay->mask[i] == 0) return "empty bit field";
    }
    if (size < 52) *after = at + 12;
    return nullptr;
}

/* The colour table of a 1-, 4- or 8-bit picture, which begins at `at`. */
static const char* read_table(const unsigned char* data, std::size_t len, std::size_t at,
                              std::uint32_t colours, std::size_t entry, layout* lay) {
    std::uint32_t most = 1u << lay->bpp;
    std::uint32_t n = colours == 0 || colours > most ? most : colours;
    if (at > len || (len - at) / entry < n) return "colour table cut short";
    lay->table.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* e = data + at + i * entry;
        lay->table[i] =
            static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 | e[0];
    }
    return nullptr;
}

/* A field of a packed pixel scaled to 0..255. */
static std::uint32_t field(std::uint32_t v, std::uint32_t mask) {
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    std::uint32_t m = mask >> shift;
    std::uint32_t x = (v >> shift) & m;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(x) * 255 + m / 2) / m);
}

/* Colour of pixel x of a stored row. */
static std::uint32_t pixel(const unsigned char* row, int x, const layout& lay) {
    switch (lay.bpp) {
    case 1:
    case 4:
    case 8: {
        int per = 8 / lay.bpp;
        unsigned byte = row[x / per];
        unsigned index = (byte >> ((per - 1 - x % per) * lay.bpp)) & ((1u << lay.bpp) - 1);
        return index < lay.table.size() ? lay.table[index] : 0;
    }
    case 24:
        return static_cast<std::uint32_t>(row[3 * x + 2]) << 16 |
               static_cast<std::uint32_t>(row[3 * x + 1]) << 8 | row[3 * x];
    default: {
        std::uint32_t v = lay.bpp == 16 ? rd16(row + 2 * x) : rd32(row + 4 * x);
        return field(v, lay.mask[0]) << 16 | field(v, lay.mask[1]) << 8 | field(v, lay.mask[2]);
    }
    }
}

bool xvtbmp_decode(const unsigned char* data, std::size_t len, xvtbmp_image* out,
                   const char** why) {
    if (out == nullptr) return false;
    if (data == nullptr || len < FILE_HEADER + 4) return fail("file too short", why, out);
    if (data[0] != 'B' || data[1] != 'M') return fail("not a BMP file", why, out);
    layout lay{};
    std::uint32_t compression = 0, colours = 0;
    std::size_t entry = 0;
    if (const char* r = read_info(data, len, &lay, &compression, &colours, &entry))
        return fail(r, why, out);
    std::uint32_t size = rd32(data + FILE_HEADER);
    std::size_t after = FILE_HEADER + size;
    if (lay.bpp != 1 && lay.bpp != 4 && lay.bpp != 8 && lay.bpp != 16 && lay.bpp != 24 &&
        lay.bpp != 32)
        return fail("unsupported bits a pixel", why, out);
    if (compression != BI_RGB && compression != BI_BITFIELDS)
        return fail("compressed BMP files are not read", why, out);
    if (lay.bpp == 16 || lay.bpp == 32 || compression == BI_BITFIELDS) {
        if (lay.bpp != 16 && lay.bpp != 32)
            return fail("bit fields need 16 or 32 bits a pixel", why, out);
        if (const char* r = read_masks(data, len, size, compression, &lay, &after))
            return fail(r, why, out);
    }
    if (lay.bpp <= 8)
        if (const char* r = read_table(data, len, after, colours, entry, &lay))
            return fail(r, why, out);
    lay.pixels = rd32(data + 10);
    std::uint64_t stride = (static_cast<std::uint64_t>(lay.width) * lay.bpp + 31) / 32 * 4;
    if (lay.pixels > len || (len - lay.pixels) / stride < static_cast<std::uint64_t>(lay.height))
        return fail("pixel data cut short", why, out);

    out->width = lay.width;
    out->height = lay.height;
    out->px.assign(static_cast<std::size_t>(lay.width) * static_cast<std::size_t>(lay.height), 0);
    for (int r = 0; r < lay.height; ++r) {
        const unsigned char* row = data + lay.pixels + static_cast<std::size_t>(r) * stride;
        int y = lay.top_down ? r : lay.height - 1 - r;
        std::uint32_t* dst = out->px.data() + static_cast<std::size_t>(y) * lay.width;
        for (int x = 0; x < lay.width; ++x)
            dst[x] = pixel(row, x, lay);
    }
    if (why != nullptr) *why = "";
    return true;
}
