/* app/ui/tga.cpp: the application's Targa reader and writer (see tga.h).
 *
 * The reader checks the whole header before it allocates anything: the
 * image type, the pixel and colour-map entry sizes (1 to 4 bytes), the
 * image's size against the toolkit's largest, and the bytes the file has
 * left against the fewest the header's pixels could take. Only then is the
 * toolkit image made and filled; a file that turns out shorter, or a pixel
 * whose colour-map index is past the map, destroys it again.
 */
#include "ui/tga.h"

#include "model/utils.h"
#include "ui/kelconfp.h"

#include "xvt/xvt.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* The header's size and the offsets of the fields read. */
#define TGA_HEADER_BYTES 18
#define TGA_ID_LENGTH 0
#define TGA_TYPE 2
#define TGA_MAP_LENGTH 5
#define TGA_MAP_ENTRY_BITS 7
#define TGA_WIDTH 12
#define TGA_HEIGHT 14
#define TGA_PIXEL_BITS 16
#define TGA_DESCRIPTOR 17
/* Descriptor bit 5: the first stored row is the top row. */
#define TGA_TOP_FIRST 0x20
/* A run-length packet covers at most this many pixels. */
#define TGA_PACKET_PIXELS 128

#define TGA_NOTICE_MESSAGE \
    "The native image format needs to be converted to TGA. The converted file will be placed in :"

/* The file being read, through a buffer of its own: the reader asks for a
 * few bytes at a time. */
struct tga_in {
    std::FILE* f;
    unsigned char buf[65536];
    std::size_t pos, len; /* pos <= len <= sizeof buf */
};

/* Room for a refusal's line: its text and a path of the longest kind. */
#define TGA_REASON_MAX 512

/* What the header says, once checked. */
struct tga_header {
    int type;          /* 1, 2, 3, 9 or 10 */
    int id_length;     /* bytes of the identification field */
    int map_length;    /* colour-map entries, 0 for none */
    int entry_bytes;   /* 1..4 when there is a map */
    int width, height; /* 1.., width * height <= XVT_IMAGE_PIXELS_MAX */
    int pixel_bytes;   /* 1..4; 1 when there is a map */
    bool top_first;
};

/* Why the last read answered null. Module state because the reader has
 * one caller at a time on the one thread; each tga_read clears it. */
static struct {
    char reason[TGA_REASON_MAX]; /* the refusal's line; "" after a read that succeeded */
} TGA_READ = {""};

static void tga_refuse(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
static std::FILE* tga_open(const char* path);
static bool tga_header_check(const unsigned char* h, const char* path, tga_header* out);
static long long tga_least_bytes(const tga_header& hd);
static bool tga_get(tga_in* in, unsigned char* out, std::size_t n);
static bool tga_read_map(tga_in* in, const tga_header& hd, std::vector<xvt_color>* map);
static int tga_read_pixels(tga_in* in, const tga_header& hd, const std::vector<xvt_color>& map,
                           xvt_image image);

static unsigned word_at(const unsigned char* p) {
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

static xvt_color colour_of(const tga_colour& c) {
    return ((xvt_color)c.red << 16) | ((xvt_color)c.green << 8) | (xvt_color)c.blue;
}

void tga_unpack_colour(tga_colour* out, int size, const unsigned char* bytes) {
    switch (size) {
    case 1:
        *out = {bytes[0], bytes[0], bytes[0], 0};
        break;
    case 2: {
        const unsigned w = word_at(bytes);
        *out = {(u16)(((w >> 10) & 31) << 3), (u16)(((w >> 5) & 31) << 3), (u16)((w & 31) << 3),
                (u16)((w & 0x8000) != 0 ? 255 : 0)};
        break;
    }
    case 3:
        *out = {bytes[2], bytes[1], bytes[0], 0};
        break;
    case 4:
        *out = {bytes[2], bytes[1], bytes[0], bytes[3]};
        break;
    default:
        app_error_pair("tga", __LINE__, "Bad pixelsize in Targa color\n");
        break;
    }
}

xvt_image tga_read(const char* path) {
    TGA_READ.reason[0] = '\0';
    if (path == nullptr) return nullptr;
    std::FILE* f = tga_open(path);
    if (f == nullptr) return nullptr;
    // Heap, not stack: the buffer is large.
    std::vector<unsigned char> in_store(sizeof(tga_in));
    tga_in* in = reinterpret_cast<tga_in*>(in_store.data());
    in->f = f;
    in->pos = in->len = 0;

    xvt_image image = nullptr;
    unsigned char h[TGA_HEADER_BYTES];
    tga_header hd{};
    unsigned char id[255]; // the identification field, dropped
    std::vector<xvt_color> map;
    struct stat st;
    if (!tga_get(in, h, sizeof h)) {
        tga_refuse("Error reading header of Targa image: %s\n", path);
    } else if (!tga_header_check(h, path, &hd)) {
        // tga_header_check said why.
    } else if (!tga_get(in, id, (std::size_t)hd.id_length)) {
        tga_refuse("Image file %s has an unsupported identification field\n", path);
    } else if (!tga_read_map(in, hd, &map)) {
        tga_refuse("Premature EOF in image file: %s\n", path);
    } else if (fstat(fileno(f), &st) != 0 ||
               (long long)st.st_size - TGA_HEADER_BYTES - hd.id_length -
                       (long long)hd.map_length * hd.entry_bytes < tga_least_bytes(hd)) {
        // Refused before the image is made: the file cannot hold its pixels.
        tga_refuse("Premature EOF in image file: %s\n", path);
    } else if ((image = xvt_image_create(XVT_IMAGE_RGB, hd.width, hd.height)) == nullptr) {
        tga_refuse("Failed to allocate memory for image: %s\n", path);
    } else {
        const int bad = tga_read_pixels(in, hd, map, image);
        if (bad != 0) {
            xvt_image_destroy(image);
            image = nullptr;
            if (bad < 0)
                tga_refuse("Premature EOF in image file: %s\n", path);
            else
                tga_refuse("Image file %s has a color map index out of range: %d\n", path, bad - 1);
        }
    }
    std::fclose(f);
    return image;
}

const char* tga_read_reason() {
    return TGA_READ.reason;
}

bool tga_save(xvt_image image, const char* path) {
    int width = 0, height = 0;
    if (path == nullptr || !xvt_image_get_dimensions(image, &width, &height)) return false;
    const int format = xvt_image_get_format(image);
    if (format != XVT_IMAGE_CL8 && format != XVT_IMAGE_RGB) return false;
    // Through the engine's save routine: a failed write keeps the old file
    // and leaves no cut-off one (which would read as a broken texture
    // later); a link stays a link; a name of no regular file is refused.
    char why[ZIZ_SAVE_WHY];
    ZIZsavefile* save = ZIZsave_open(path, why, sizeof why);
    if (save == nullptr) {
        xvt_dlg_warning("%s\n", why);
        return false;
    }
    std::FILE* f = ZIZsave_stream(save);
    const unsigned char header[TGA_HEADER_BYTES] = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)(width & 0xFF), (unsigned char)(width >> 8),
        (unsigned char)(height & 0xFF), (unsigned char)(height >> 8), 24, 0};
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<unsigned char> row((std::size_t)width * 3);
    // The file's first row is the image's bottom row (descriptor 0).
    for (int y = height - 1; ok && y >= 0; --y) {
        if (format == XVT_IMAGE_RGB) {
            const unsigned char* line = xvt_image_get_scanline(image, y);
            if (line == nullptr) {
                ok = false;
                break;
            }
            for (int x = 0; x < width; ++x)
                std::memcpy(&row[(std::size_t)x * 3], line + (std::size_t)x * 4, 3);
        } else {
            for (int x = 0; x < width; ++x) {
                const xvt_color c = xvt_image_get_pixel(image, x, y);
                row[(std::size_t)x * 3] = (unsigned char)(c & 0xFF);
                row[(std::size_t)x * 3 + 1] = (unsigned char)((c >> 8) & 0xFF);
                row[(std::size_t)x * 3 + 2] = (unsigned char)((c >> 16) & 0xFF);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    if (!ZIZsave_close(save, ok ? 1 : 0, why, sizeof why)) {
        xvt_dlg_warning("%s\n", why);
        return false;
    }
    return true;
}

bool tga_write(xvt_image image, char* path, std::size_t path_size) {
    if (path == nullptr || path_size == 0) return false;
    texture_convert_notice(TGA_NOTICE_MESSAGE, path, path_size);
    return tga_save(image, path);
}

/* ---- Helpers ------------------------------------------------------------- */

/* Keeps the refusal as the reason of this read and writes it as the
 * verbose "info: " line, as every refusal of the reader is written. */
static void tga_refuse(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(TGA_READ.reason, sizeof TGA_READ.reason, fmt, ap);
    va_end(ap);
    app_info("%s", TGA_READ.reason);
}

static bool ends_in_tga(const char* path) {
    const std::size_t n = std::strlen(path);
    return n >= 3 && (std::strcmp(path + n - 3, "tga") == 0 || std::strcmp(path + n - 3, "TGA") == 0);
}

/* Opens path, or path with ".TGA" appended when path does not open and does
 * not end in tga or TGA; null (with the "Message: " line in the second
 * case) when neither opens. */
static std::FILE* tga_open(const char* path) {
    std::FILE* f = file_open_regular(path);
    // The reason is kept in both cases; only the second writes its line.
    if (f == nullptr) std::snprintf(TGA_READ.reason, sizeof TGA_READ.reason, "Cannot open Targa file %s\n", path);
    if (f != nullptr || ends_in_tga(path)) return f;
    f = file_open_regular((std::string(path) + ".TGA").c_str());
    if (f == nullptr) app_message("%s", TGA_READ.reason);
    else TGA_READ.reason[0] = '\0';
    return f;
}

/* Fills *out from the 18 header bytes h; false, with the info line saying
 * why, for a type, size or pixel layout the reader does not take. */
static bool tga_header_check(const unsigned char* h, const char* path, tga_header* out) {
    tga_header hd{};
    hd.type = h[TGA_TYPE];
    hd.id_length = h[TGA_ID_LENGTH];
    hd.map_length = (int)word_at(h + TGA_MAP_LENGTH);
    hd.entry_bytes = h[TGA_MAP_ENTRY_BITS] / 8;
    hd.width = (int)word_at(h + TGA_WIDTH);
    hd.height = (int)word_at(h + TGA_HEIGHT);
    hd.pixel_bytes = h[TGA_PIXEL_BITS] / 8;
    hd.top_first = (h[TGA_DESCRIPTOR] & TGA_TOP_FIRST) != 0;
    if (hd.type != 1 && hd.type != 2 && hd.type != 3 && hd.type != 9 && hd.type != 10) {
        tga_refuse("Image file %s is an unsupported Targa type: %d\n", path, hd.type);
        return false;
    }
    // The toolkit makes no larger image; refusing here keeps a lying header
    // from costing anything.
    if (hd.width < 1 || hd.height < 1 || (long long)hd.width * hd.height > XVT_IMAGE_PIXELS_MAX) {
        tga_refuse("Image file %s has an unsupported size: %d x %d\n", path, hd.width, hd.height);
        return false;
    }
    if (hd.map_length != 0) {
        if (hd.pixel_bytes != 1) {
            tga_refuse("Can't support %d bits in a color map index\n", hd.pixel_bytes * 8);
            return false;
        }
        if (hd.entry_bytes < 1 || hd.entry_bytes > 4) {
            tga_refuse("Image file %s has an unsupported color map entry size: %d bits\n", path,
                       h[TGA_MAP_ENTRY_BITS]);
            return false;
        }
    } else if (hd.pixel_bytes < 1 || hd.pixel_bytes > 4) {
        tga_refuse("Image file %s has an unsupported pixel size: %d bits\n", path, h[TGA_PIXEL_BITS]);
        return false;
    }
    *out = hd;
    return true;
}

/* The fewest bytes of pixel data the header's pixels can take: each pixel
 * stored, or for run-length data one repeat packet per 128 pixels. */
static long long tga_least_bytes(const tga_header& hd) {
    const long long pixels = (long long)hd.width * hd.height;
    if (hd.type >= 9) return (pixels + TGA_PACKET_PIXELS - 1) / TGA_PACKET_PIXELS * (1 + hd.pixel_bytes);
    return pixels * hd.pixel_bytes;
}

/* The next n bytes of the file into out; false when the file ends first. */
static bool tga_get(tga_in* in, unsigned char* out, std::size_t n) {
    while (n > 0) {
        if (in->pos == in->len) {
            in->len = std::fread(in->buf, 1, sizeof in->buf, in->f);
            in->pos = 0;
            if (in->len == 0) return false;
        }
        std::size_t k = in->len - in->pos;
        if (k > n) k = n;
        std::memcpy(out, in->buf + in->pos, k);
        in->pos += k;
        out += k;
        n -= k;
    }
    return true;
}

/* Reads the colour map, when the header announces one, as pixel colours;
 * false when the file ends inside it. */
static bool tga_read_map(tga_in* in, const tga_header& hd, std::vector<xvt_color>* map) {
    map->resize((std::size_t)hd.map_length);
    for (xvt_color& entry : *map) {
        unsigned char b[4];
        if (!tga_get(in, b, (std::size_t)hd.entry_bytes)) return false;
        tga_colour c{};
        tga_unpack_colour(&c, hd.entry_bytes, b);
        entry = colour_of(c);
    }
    return true;
}

/* The colour of one stored pixel b; -1 for a colour-map index past the
 * map, the index then in *bad_index. */
static long long pixel_colour(const tga_header& hd, const std::vector<xvt_color>& map,
                              const unsigned char* b, int* bad_index) {
    if (!map.empty()) {
        if (b[0] >= map.size()) {
            *bad_index = b[0];
            return -1;
        }
        return map[b[0]];
    }
    tga_colour c{};
    tga_unpack_colour(&c, hd.pixel_bytes, b);
    return colour_of(c);
}

/* Decodes the pixel data into image, pixel n of the file going to column
 * n % width of stored row n / width. 0 when every pixel was set; -1 when
 * the file ended first; 1 + the index for a colour-map index past the
 * map. */
static int tga_read_pixels(tga_in* in, const tga_header& hd, const std::vector<xvt_color>& map,
                           xvt_image image) {
    const long long total = (long long)hd.width * hd.height;
    const std::size_t pb = (std::size_t)hd.pixel_bytes;
    const bool rle = hd.type >= 9;
    long long n = 0;
    unsigned char b[4];
    while (n < total) {
        long long count = 1;
        bool repeat = false;
        if (rle) {
            unsigned char packet;
            if (!tga_get(in, &packet, 1)) return -1;
            count = (packet & 0x7F) + 1;
            repeat = (packet & 0x80) != 0;
        }
        // A packet may run on across rows; what would fall after the last
        // row is dropped unread.
        if (count > total - n) count = total - n;
        long long colour = 0;
        for (long long k = 0; k < count; ++k, ++n) {
            if (k == 0 || !repeat) {
                if (!tga_get(in, b, pb)) return -1;
                int bad = 0;
                colour = pixel_colour(hd, map, b, &bad);
                if (colour < 0) return bad + 1;
            }
            const int x = (int)(n % hd.width);
            const int r = (int)(n / hd.width);
            xvt_image_set_pixel(image, x, hd.top_first ? r : hd.height - 1 - r, (xvt_color)colour);
        }
    }
    return 0;
}
