/* render/targa.cpp: the Targa image reader (see targa.h).
 *
 * Every image is decoded from a byte source: a file read through one
 * 64 KiB buffer, or bytes already in memory. The decoder asks the source
 * for the few bytes of each packet (or for whatever whole pixels the buffer
 * holds) with the end always in sight, so a file never costs more memory
 * than its texels, the reader keeps no state between images (the
 * run-length state lives in one decoding call), and the largest
 * background pictures decode at memory speed.
 *
 * Texture patterns are then resized up to square-or-not powers of two by
 * stretching each row and blending neighbouring rows where a target row
 * falls between two source rows; the steps are exact in float because
 * every step is a multiple of 1 / (target size), a power of two.
 */
#include "render/targa.h"

#include <GL/gl.h>
#include <strings.h> /* strcasecmp: the case-blind file lookup */

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services.h" // _ZIZreport_error: the reader's complaints
#include "render/draw.h"
#include "ziz/services.h"
#include "ziz/texture.h"
#include "win32/system.h" // w32_fopen_regular

/* ---- Constants ---------------------------------------------------------- */

/* Bytes of the fixed header. */
#define TGA_HEADER_BYTES 18

/* Pixels one run-length packet covers at most. */
#define TGA_PACKET_PIXELS 128

/* Descriptor bits: the first row of the file is the top of the picture;
 * the interleave field (1 and 2 are interleaved files). */
#define TGA_TOP_TO_BOTTOM 0x20
#define TGA_INTERLEAVE_SHIFT 6

/* Bytes of a file source's buffer: far above the 512 bytes of the largest
 * run-length packet, which must fit whole. */
#define TGA_CHUNK 65536

/* Exponents of the smallest and largest texture sides (16 and 512). */
#define TGA_TEXTURE_MINEXP 4
#define TGA_TEXTURE_MAXEXP 9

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
    u8 descriptor; /* bit 5: top to bottom; bits 6-7: interleave */
};

/* What the two uses of the reader differ in. */
enum TgaUse { TGA_TEXTURE, TGA_PICTURE };

/* Where the bytes come from: [p, end) is what is at hand; a file source
 * refills its buffer from the file, a memory source has it all at hand. */
struct TgaSource {
    const u8* p;         /* next byte */
    const u8* end;       /* one past the last byte at hand */
    std::FILE* file;     /* null for a memory source */
    u8* buffer;          /* owned: TGA_CHUNK bytes, file sources only */
    std::uint64_t total; /* bytes of the whole file or memory block */
    std::uint64_t taken; /* bytes consumed before p */
};

/* One image being decoded: its header and for colour-mapped images the
 * map as texels. */
struct TgaImage {
    TgaHeader h;
    u8 rle;         /* run-length encoded */
    u8 mapped;      /* pixels are colour indices */
    int bytes;      /* bytes per pixel */
    u8* map;        /* owned: maplength texels, mapped images only */
};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool valid_size(int bits);
static void parse_header(const u8* b, TgaHeader* h);
static bool file_source(std::FILE* file, TgaSource* source);
static void memory_source(const u8* data, std::size_t size, TgaSource* source);
static bool need(TgaSource* source, std::size_t n);
static void take(TgaSource* source, std::size_t n);
static std::uint64_t left(const TgaSource* source);
static int open_image(TgaSource* source, const char* name, TgaUse use, s32 maxside,
                      TgaImage* image);
static bool decode_pixels(const TgaImage* image, TgaSource* source, u8* out, std::size_t count);
static void flip_rows(u8* texels, int width, int height);
static void resample(const u8* source, int width, int height, u8* target, int twidth,
                     int theight, bool topdown);
static std::FILE* open_case_blind(const std::string& path);
static std::FILE* search_dirs(const char* dirs, const std::string& name);
static s32 picture_limit();
static int decode_picture(TgaSource* source, const char* name, s32 maxside, _ZIZpicture* picture);

/* ---- Finding files ------------------------------------------------------ */

/* The directory of the model file being loaded, while one is: its textures
 * are looked for there last. Empty at other times. */
static std::string s_modeldir;

void _ZIZtga_setmodeldir(const char* dir) {
    s_modeldir = dir != nullptr ? dir : "";
}

std::FILE* _ZIZtga_find_file(const char* file) {
    if (file == nullptr || file[0] == '\0') return nullptr;
    std::string name = file;
    if (std::strchr(file, '.') == nullptr) name += ".tga";
    std::FILE* f = open_case_blind(name);
    if (f == nullptr) f = search_dirs(std::getenv("ZIZIMAGES"), name);
    if (f == nullptr) f = open_case_blind(file);
    if (f == nullptr) f = search_dirs(std::getenv("VIM"), file);
    // A model's textures usually lie beside it: looked for there when the
    // search found nothing.
    if (f == nullptr && !s_modeldir.empty() && file[0] != '/') f = open_case_blind(s_modeldir + "/" + name);
    return f;
}

/* ---- Textures ----------------------------------------------------------- */

s32 ZIZtexture_checksize(s16* width, s16* height) {
    if (width == nullptr || height == nullptr) return -1;
    *width = (s16)_ZIZlog2_ceil(*width);
    *height = (s16)_ZIZlog2_ceil(*height);
    const int larger = *width > *height ? *width : *height;
    return larger >= TGA_TEXTURE_MINEXP && larger <= TGA_TEXTURE_MAXEXP ? 1 : -1;
}

int _ZIZlog2_ceil(short n) {
    if (n <= 1) return 0;
    int k = 0;
    for (int m = n; m > 1; m >>= 1)
        k++;
    if ((1 << k) < n) k++;
    return k;
}

u8* _ZIZtga_load_texture(const char* file, int* width, int* height) {
    if (file == nullptr) return nullptr;
    std::FILE* f = _ZIZtga_find_file(file);
    if (f == nullptr) return nullptr;
    TgaSource source;
    const bool readable = file_source(f, &source);
    TgaImage image;
    u8* result = nullptr;
    if (!readable) {
        _ZIZreport_error("IO Error reading %s\n", file);
    } else if (open_image(&source, file, TGA_TEXTURE, ZIZ_TGA_TEXTURE_MAX, &image) == 0) {
        s16 ew = (s16)image.h.width, eh = (s16)image.h.height;
        const bool fits = ZIZtexture_checksize(&ew, &eh) == 1;
        const int tw = 1 << ew, th = 1 << eh;
        if (width != nullptr) *width = tw;
        if (height != nullptr) *height = th;
        const int w = image.h.width, h = image.h.height;
        u8* decoded = fits ? (u8*)_ZIZmem_alloc((std::size_t)w * h * 4) : nullptr;
        if (decoded != nullptr && !decode_pixels(&image, &source, decoded, (std::size_t)w * h)) {
            _ZIZreport_error("error in reading %s\n", file);
        } else if (decoded != nullptr) {
            result = (u8*)_ZIZmem_calloc((std::size_t)tw * th, 4);
            resample(decoded, w, h, result, tw, th,
                     (image.h.descriptor & TGA_TOP_TO_BOTTOM) != 0);
        }
        ZIZfree(decoded);
        ZIZfree(image.map);
    }
    ZIZfree(source.buffer);
    std::fclose(f);
    return result;
}

/* ---- Pictures ----------------------------------------------------------- */

int _ZIZtga_read_picture(const char* file, _ZIZpicture* picture) {
    if (picture == nullptr) return 1;
    std::memset(picture, 0, sizeof *picture);
    if (file == nullptr) return 1;
    std::FILE* f = _ZIZtga_find_file(file);
    if (f == nullptr) {
        _ZIZreport_error("Picture %s not found\n", file);
        return 1;
    }
    TgaSource source;
    int result = 1;
    if (!file_source(f, &source))
        _ZIZreport_error("IO Error reading %s\n", file);
    else
        result = decode_picture(&source, file, picture_limit(), picture);
    ZIZfree(source.buffer);
    std::fclose(f);
    return result;
}

int _ZIZtga_decode_picture(const u8* data, std::size_t size, const char* name, s32 maxside,
                           _ZIZpicture* picture) {
    if (picture == nullptr) return 1;
    std::memset(picture, 0, sizeof *picture);
    TgaSource source;
    memory_source(data, size, &source);
    return decode_picture(&source, name != nullptr ? name : "", maxside, picture);
}

/* The picture of a source at its own size; see _ZIZtga_read_picture. */
static int decode_picture(TgaSource* source, const char* name, s32 maxside, _ZIZpicture* picture) {
    TgaImage image;
    if (open_image(source, name, TGA_PICTURE, maxside, &image) != 0) return 1;
    const int w = image.h.width, h = image.h.height;
    u8* texels = (u8*)_ZIZmem_alloc((std::size_t)w * h * 4);
    const bool read = decode_pixels(&image, source, texels, (std::size_t)w * h);
    ZIZfree(image.map);
    if (!read) {
        _ZIZreport_error("- %s - error in reading\n", name);
        ZIZfree(texels);
        return 1;
    }
    if (image.h.descriptor & TGA_TOP_TO_BOTTOM) flip_rows(texels, w, h);
    picture->width = w;
    picture->height = h;
    picture->texels = texels;
    return 0;
}

/* ---- Resampling --------------------------------------------------------- */

/* Added before truncating a blend: two weights that should sum to 1 may
 * fall short of it in float, and two equal texels would then blend one step
 * darker. Far below the 1/512 steps of any real fraction. */
#define TGA_BLEND_SLACK 0.001f

/* Alpha of a texel made from two: opaque only when both are. */
static inline u8 both_opaque(const u8* a, const u8* b) {
    return a[3] != 0 && b[3] != 0 ? 0xFF : 0x00;
}

void _ZIZtga_blend_rows(int count, const u8* previous, const u8* current, u8* target,
                        float wprevious, float wcurrent) {
    for (int i = 0; i < count; i++) {
        const u8* p = previous + (std::size_t)i * 4;
        const u8* c = current + (std::size_t)i * 4;
        u8* t = target + (std::size_t)i * 4;
        for (int k = 0; k < 3; k++)
            t[k] = (u8)(int)((float)c[k] * wcurrent + (float)p[k] * wprevious + TGA_BLEND_SLACK);
        t[3] = both_opaque(p, c);
    }
}

/* pos and end are the source texel's start and end in target texels
 * (scaled by the step); a target texel boundary inside a source texel makes
 * a blended texel, a source texel that reaches a whole target texel is
 * copied. */
void _ZIZtga_stretch_row(int count, const u8* source, u8* target, int targetcount, float f) {
    float pos = 0.0f, end = f;
    int k = 0;
    for (int i = 0; i < count; i++) {
        const u8* s = source + (std::size_t)i * 4;
        if (i > 0 && std::trunc(end) > std::trunc(pos) && end != std::trunc(end)) {
            const float w = (1.0f - pos) / f;
            if (k < targetcount) _ZIZtga_blend_rows(1, s - 4, s, target + (std::size_t)k * 4, w, 1.0f - w);
            k++;
            pos = pos + f - 1.0f;
            end = end + f - 1.0f;
        }
        if (1.0f - pos >= f) {
            if (k < targetcount) std::memcpy(target + (std::size_t)k * 4, s, 4);
            k++;
            pos = pos + f;
            if (pos >= 1.0f) pos = pos - 1.0f;
            end = pos + f;
        }
    }
}

/* The rows of the decoded image in file order become the target rows from
 * the bottom up (from the top down when the file runs top to bottom),
 * stretched along and across as the sizes ask. */
static void resample(const u8* source, int width, int height, u8* target, int twidth,
                     int theight, bool topdown) {
    const std::size_t trow = (std::size_t)twidth * 4;
    const float fx = width == twidth ? 1.0f : (float)width / (float)twidth;
    const float fy = height == theight ? 1.0f : (float)height / (float)theight;
    u8* rows[2] = {nullptr, nullptr};
    if (width != twidth) {
        rows[0] = (u8*)_ZIZmem_alloc(trow);
        rows[1] = (u8*)_ZIZmem_alloc(trow);
    }
    float pos = 0.0f, end = fy;
    int k = 0;
    const u8* previous = nullptr;
    for (int y = 0; y < height; y++) {
        const u8* current = source + (std::size_t)y * width * 4;
        if (width != twidth) {
            _ZIZtga_stretch_row(width, current, rows[y & 1], twidth, fx);
            current = rows[y & 1];
        }
        if (height == theight) {
            const int row = topdown ? theight - 1 - y : y;
            std::memcpy(target + (std::size_t)row * trow, current, trow);
            continue;
        }
        if (previous != nullptr && std::trunc(end) > std::trunc(pos) && end != std::trunc(end)) {
            const float w = (1.0f - pos) / fy;
            if (k < theight) {
                const int row = topdown ? theight - 1 - k : k;
                _ZIZtga_blend_rows(twidth, previous, current, target + (std::size_t)row * trow, w,
                                   1.0f - w);
            }
            k++;
            pos = pos + fy - 1.0f;
            end = end + fy - 1.0f;
        }
        if (1.0f - pos >= fy) {
            if (k < theight) {
                const int row = topdown ? theight - 1 - k : k;
                std::memcpy(target + (std::size_t)row * trow, current, trow);
            }
            k++;
            pos = pos + fy;
            if (pos >= 1.0f) pos = pos - 1.0f;
            end = pos + fy;
        }
        previous = current;
    }
    ZIZfree(rows[0]);
    ZIZfree(rows[1]);
}

/* ---- Header and checks -------------------------------------------------- */

static bool valid_size(int bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

static void parse_header(const u8* b, TgaHeader* h) {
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
}

/* The type, sizes and pixel formats this reader knows, each refusal with
 * its complaint. 0 when the image can be decoded. */
static int check_format(const char* name, const TgaHeader* h, TgaUse use, s32 maxside) {
    const int type = h->type;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) {
        _ZIZreport_error("%s - unknown Targa image type %d\n", name, type);
        return 1;
    }
    if (use == TGA_TEXTURE && (h->width > maxside || h->height > maxside)) {
        ZIZreport_warning("Texture pattern %s is too large\n", name);
        return 1;
    }
    // A picture is held whole, 4 bytes a pixel, before it is stretched to
    // the window: its pixels are bounded as well as its sides, so a short
    // run-length file cannot ask for a gigabyte.
    if (use == TGA_PICTURE && (h->width > maxside || h->height > maxside ||
                               (std::uint64_t)h->width * h->height > ZIZ_TGA_PICTURE_PIXELS)) {
        _ZIZreport_error("%s - picture of %d x %d is too large to show\n", name, h->width,
                     h->height);
        return 1;
    }
    if (type == 1 || type == 9) {
        if (h->maptype != 1) {
            _ZIZreport_error("%s - mapped image (type %d) with color map type != 1\n", name,
                         type);
            return 1;
        }
        if (!valid_size(h->mapsize)) {
            _ZIZreport_error("%s - unknown colormap pixel size - %d\n", name, h->mapsize);
            return 1;
        }
        // Colour indices are one or two bytes.
        if (h->depth != 8 && h->depth != 16) {
            _ZIZreport_error("%s - unknown pixel size - %d\n", name, h->depth);
            return 1;
        }
    } else if (!valid_size(h->depth)) {
        _ZIZreport_error("%s - unknown pixel size - %d\n", name, h->depth);
        return 1;
    }
    if (use == TGA_TEXTURE) {
        const int interleave = (h->descriptor >> TGA_INTERLEAVE_SHIFT) & 3;
        if (interleave == 1 || interleave == 2) {
            _ZIZreport_error("Do not support interleaved TARGA files.\n");
            return 1;
        }
    }
    return 0;
}

static void decode_texel(int depth, const u8* b, u8* out);

/* The colour map as texels. False when the file ends inside it. */
static bool read_map(TgaImage* image, TgaSource* source) {
    const TgaHeader* h = &image->h;
    if (h->maptype != 1) return true;
    const std::size_t entry = (std::size_t)(h->mapsize + 7) / 8;
    if (left(source) < (std::uint64_t)entry * h->maplength) return false;
    // Only a mapped image uses its map; in the others it is skipped, never
    // taken for pixels.
    const bool keep = image->mapped && h->maplength > 0;
    if (keep) image->map = (u8*)_ZIZmem_alloc((std::size_t)h->maplength * 4);
    for (int i = 0; i < h->maplength; i++) {
        if (!need(source, entry)) return false;
        if (keep) decode_texel(h->mapsize, source->p, image->map + (std::size_t)i * 4);
        take(source, entry);
    }
    return true;
}

/* Header, checks, colour map, and the pixel count held against the bytes
 * left. 0 with image filled and the source at the first pixel (the map to
 * be freed by the caller); 1 with the complaint written and nothing held. */
static int open_image(TgaSource* source, const char* name, TgaUse use, s32 maxside,
                      TgaImage* image) {
    std::memset(image, 0, sizeof *image);
    const char* readerror = use == TGA_TEXTURE ? "error in reading %s\n" : "- %s - error in reading\n";
    if (!need(source, TGA_HEADER_BYTES)) {
        _ZIZreport_error("IO Error reading %s\n", name);
        return 1;
    }
    parse_header(source->p, &image->h);
    take(source, TGA_HEADER_BYTES);
    const TgaHeader* h = &image->h;
    if (!need(source, h->idlength)) {
        _ZIZreport_error("IO Error reading %s\n", name);
        return 1;
    }
    take(source, h->idlength);
    if (check_format(name, h, use, maxside) != 0) return 1;
    image->rle = h->type >= 9;
    image->mapped = h->type == 1 || h->type == 9;
    image->bytes = (h->depth + 7) / 8;
    if (!read_map(image, source)) {
        _ZIZreport_error(readerror, name);
        ZIZfree(image->map);
        image->map = nullptr;
        return 1;
    }

    // Every pixel needs bytes of its own in the file, or a share of a
    // packet when encoded: more pixels than that is a lie of the header.
    const std::uint64_t pixels = (std::uint64_t)h->width * h->height;
    const std::uint64_t least =
        image->rle ? (pixels + TGA_PACKET_PIXELS - 1) / TGA_PACKET_PIXELS * (1 + image->bytes)
                   : pixels * image->bytes;
    const bool empty = use == TGA_PICTURE && pixels == 0;
    if (empty || least > left(source)) {
        _ZIZreport_error(readerror, name);
        ZIZfree(image->map);
        image->map = nullptr;
        return 1;
    }
    return 0;
}

/* ---- Pixels ------------------------------------------------------------- */

/* File bytes of one unmapped pixel (or map entry) to a texel. */
static inline void decode_texel(int depth, const u8* b, u8* out) {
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

/* One pixel of the image to a texel: through the colour map when mapped
 * (an index outside the map is transparent black). */
static inline void pixel(const TgaImage* image, const u8* b, u8* out) {
    if (!image->mapped) {
        decode_texel(image->h.depth, b, out);
        return;
    }
    const int index = (image->bytes > 1 ? b[0] | b[1] << 8 : b[0]) - image->h.mapfirst;
    if (image->map != nullptr && index >= 0 && index < image->h.maplength)
        std::memcpy(out, image->map + (std::size_t)index * 4, 4);
    else
        std::memset(out, 0, 4);
}

/* n raw pixels of a fixed depth, the common unmapped cases unrolled. */
template <int DEPTH>
static void raw_run(const u8* p, u8* out, std::size_t n) {
    for (std::size_t i = 0; i < n; i++, out += 4) {
        if constexpr (DEPTH == 24 || DEPTH == 32) {
            const u8 b = p[0], g = p[1], r = p[2];
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = (r | g | b) ? 0xFF : 0x00;
            p += DEPTH / 8;
        } else {
            decode_texel(DEPTH, p, out);
            p += (DEPTH + 7) / 8;
        }
    }
}

/* n raw pixels of the image at p into out. */
static void raw_pixels(const TgaImage* image, const u8* p, u8* out, std::size_t n) {
    if (image->mapped) {
        for (std::size_t i = 0; i < n; i++)
            pixel(image, p + i * image->bytes, out + i * 4);
        return;
    }
    switch (image->h.depth) {
    case 24: raw_run<24>(p, out, n); break;
    case 32: raw_run<32>(p, out, n); break;
    case 8: raw_run<8>(p, out, n); break;
    default: raw_run<16>(p, out, n); break;
    }
}

/* count texels in file order. False when the file ends first. Packets may
 * run across row ends; one that would run past the image is cut at its
 * end. */
static bool decode_pixels(const TgaImage* image, TgaSource* source, u8* out, std::size_t count) {
    const std::size_t bpp = (std::size_t)image->bytes;
    std::size_t done = 0;
    if (!image->rle) {
        // Whatever whole pixels the source has at hand, chunk by chunk.
        while (done < count) {
            if (!need(source, bpp)) return false;
            std::size_t n = (std::size_t)(source->end - source->p) / bpp;
            if (n > count - done) n = count - done;
            raw_pixels(image, source->p, out + done * 4, n);
            take(source, n * bpp);
            done += n;
        }
        return true;
    }
    while (done < count) {
        if (!need(source, 1)) return false;
        const u8 packet = *source->p;
        take(source, 1);
        const std::size_t run = (std::size_t)(packet & 0x7F) + 1;
        const std::size_t n = run < count - done ? run : count - done;
        u8* o = out + done * 4;
        if (packet & 0x80) {
            if (!need(source, bpp)) return false;
            u8 texel[4];
            pixel(image, source->p, texel);
            take(source, bpp);
            std::uint32_t word;
            std::memcpy(&word, texel, 4);
            for (std::size_t i = 0; i < n; i++)
                std::memcpy(o + i * 4, &word, 4);
        } else {
            // The bytes of the pixels past the image's end are not needed.
            if (!need(source, n * bpp)) return false;
            raw_pixels(image, source->p, o, n);
            take(source, n * bpp);
        }
        done += n;
    }
    return true;
}

/* The largest picture side the renderer can show: its largest texture,
 * never above ZIZ_TGA_PICTURE_MAX, which also stands when there is no
 * renderer to ask. */
static s32 picture_limit() {
    GLint size = 0;
    if (_ZIZgl_ensurecurrent()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 && size < ZIZ_TGA_PICTURE_MAX ? (s32)size : ZIZ_TGA_PICTURE_MAX;
}

static void flip_rows(u8* texels, int width, int height) {
    const std::size_t row = (std::size_t)width * 4;
    u8* line = (u8*)_ZIZmem_alloc(row);
    for (int y = 0; y < height / 2; y++) {
        u8* a = texels + (std::size_t)y * row;
        u8* b = texels + (std::size_t)(height - 1 - y) * row;
        std::memcpy(line, a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line, row);
    }
    ZIZfree(line);
}

/* ---- Files -------------------------------------------------------------- */

/* A source over an open file, read from its start. False when the file's
 * size cannot be told; the caller frees the buffer (null then). */
static bool file_source(std::FILE* file, TgaSource* source) {
    std::memset(source, 0, sizeof *source);
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    source->file = file;
    source->buffer = (u8*)_ZIZmem_alloc(TGA_CHUNK);
    source->p = source->end = source->buffer;
    source->total = (std::uint64_t)length;
    return true;
}

static void memory_source(const u8* data, std::size_t size, TgaSource* source) {
    std::memset(source, 0, sizeof *source);
    source->p = data;
    source->end = data != nullptr ? data + size : data;
    source->total = data != nullptr ? size : 0;
}

/* True when n bytes (n <= TGA_CHUNK) are at hand, refilling a file
 * source's buffer when they are not; false when the bytes run out first. */
static bool need(TgaSource* source, std::size_t n) {
    const std::size_t held = (std::size_t)(source->end - source->p);
    if (held >= n) return true;
    if (source->file == nullptr || n > TGA_CHUNK) return false;
    std::memmove(source->buffer, source->p, held);
    const std::size_t got = std::fread(source->buffer + held, 1, TGA_CHUNK - held, source->file);
    source->p = source->buffer;
    source->end = source->buffer + held + got;
    return held + got >= n;
}

/* Bytes of the whole file or block not consumed yet (0 should the file
 * have grown past the size told at the start). */
static std::uint64_t left(const TgaSource* source) {
    return source->taken < source->total ? source->total - source->taken : 0;
}

/* Consumes n bytes at hand. */
static void take(TgaSource* source, std::size_t n) {
    source->p += n;
    source->taken += n;
}

/* Opens the path as written, else the entry of its directory whose name
 * matches its last component ignoring case. */
static std::FILE* open_case_blind(const std::string& path) {
    std::FILE* f = w32_fopen_regular(path.c_str(), "rb");
    if (f != nullptr) return f;
    const std::size_t slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    ZIZdirlist* list = ZIZdir_open(dir.c_str());
    for (const char* entry = ZIZdir_next(list); entry != nullptr; entry = ZIZdir_next(list)) {
        if (strcasecmp(entry, leaf.c_str()) == 0) {
            f = w32_fopen_regular((dir + "/" + entry).c_str(), "rb");
            break;
        }
    }
    ZIZdir_close(list);
    return f;
}

/* The name in each ';'-separated directory of the list, in order. */
static std::FILE* search_dirs(const char* dirs, const std::string& name) {
    if (dirs == nullptr) return nullptr;
    const char* start = dirs;
    for (;;) {
        const char* stop = std::strchr(start, ';');
        const std::string dir(start, stop != nullptr ? (std::size_t)(stop - start) : std::strlen(start));
        if (!dir.empty()) {
            std::FILE* f = open_case_blind(dir + "/" + name);
            if (f != nullptr) return f;
        }
        if (stop == nullptr) return nullptr;
        start = stop + 1;
    }
}
