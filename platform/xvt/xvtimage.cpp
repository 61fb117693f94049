/* xvt/xvtimage.cpp: images over QImage. See xvtimage.h.
 *
 * Provides: xvt_image_create, xvt_image_destroy, xvt_image_get_dimensions,
 * xvt_image_get_format, xvt_image_get_pixel, xvt_image_set_pixel, xvt_image_set_row,
 * xvt_image_get_scanline, xvt_image_read_bmp, xvt_image_read_bmp_stream;
 * xvtimage_qimage,
 * xvtimage_last_error, xvtimage_count, xvtimage_reset.
 *
 * Every image is a QImage of Format_RGB32, whose rows in memory are the
 * scan lines the callers expect (blue, green, red, 0xFF on a little-endian
 * machine). As with windows, handles are keys into a map rather than
 * addresses, so a call on a destroyed image finds nothing.
 */
#include "xvt/xvtimage.h"

#include "xvt/xvtbmp.h"

#include <QImage>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "scan lines hand out blue, green, red in memory order");
static_assert(XVT_IMAGE_PIXELS_MAX == XVTBMP_PIXELS_MAX && XVT_IMAGE_SIDE_MAX == XVTBMP_SIDE_MAX,
              "the BMP reader refuses what the images cannot hold");

/* Largest BMP file read: the largest picture at 32 bits a pixel, with room
 * for its headers. */
static const long BMP_FILE_MAX = 4L * XVT_IMAGE_PIXELS_MAX + 4096;

/* The images of the process (one GUI thread); they live until destroyed
 * (xvtimage_reset frees them all for tests). */
static struct {
    std::map<std::uintptr_t, QImage*> images; /* by handle value */
    std::uintptr_t next = 1;                  /* next handle value; 0 is never used */
    std::string error;                        /* why the last BMP read failed */
} s_img;

static QImage* image_of(xvt_image image) {
    auto it = s_img.images.find(reinterpret_cast<std::uintptr_t>(image));
    return it == s_img.images.end() ? nullptr : it->second;
}

static xvt_image keep(QImage* img) {
    std::uintptr_t key = s_img.next++;
    s_img.images[key] = img;
    return reinterpret_cast<xvt_image>(key);
}

xvt_image xvt_image_create(int format, int width, int height) {
    if (format != XVT_IMAGE_RGB) return nullptr;
    if (width < 1 || height < 1 || width > XVT_IMAGE_SIDE_MAX || height > XVT_IMAGE_SIDE_MAX)
        return nullptr;
    if (static_cast<long long>(width) * height > XVT_IMAGE_PIXELS_MAX) return nullptr;
    QImage* img = new QImage(width, height, QImage::Format_RGB32);
    if (img->isNull()) {
        delete img;
        return nullptr;
    }
    img->fill(Qt::black);
    return keep(img);
}

void xvt_image_destroy(xvt_image image) {
    auto it = s_img.images.find(reinterpret_cast<std::uintptr_t>(image));
    if (it == s_img.images.end()) return;
    delete it->second;
    s_img.images.erase(it);
}

bool xvt_image_get_dimensions(xvt_image image, int* width, int* height) {
    QImage* img = image_of(image);
    if (img == nullptr) return false;
    if (width != nullptr) *width = img->width();
    if (height != nullptr) *height = img->height();
    return true;
}

int xvt_image_get_format(xvt_image image) {
    return image_of(image) != nullptr ? XVT_IMAGE_RGB : XVT_IMAGE_NONE;
}

xvt_color xvt_image_get_pixel(xvt_image image, int x, int y) {
    QImage* img = image_of(image);
    if (img == nullptr || !img->valid(x, y)) return 0;
    return img->pixel(x, y) & 0xFFFFFFu;
}

bool xvt_image_set_pixel(xvt_image image, int x, int y, xvt_color color) {
    QImage* img = image_of(image);
    if (img == nullptr || !img->valid(x, y)) return false;
    img->setPixel(x, y, 0xFF000000u | (color & 0xFFFFFFu));
    return true;
}

bool xvt_image_set_row(xvt_image image, int y, const xvt_color* colours, int count) {
    QImage* img = image_of(image);
    if (img == nullptr || y < 0 || y >= img->height() || count < 0 || count > img->width() ||
        (colours == nullptr && count > 0))
        return false;
    QRgb* row = reinterpret_cast<QRgb*>(img->scanLine(y));
    for (int x = 0; x < count; ++x)
        row[x] = 0xFF000000u | (colours[x] & 0xFFFFFFu);
    return true;
}

const unsigned char* xvt_image_get_scanline(xvt_image image, int y) {
    QImage* img = image_of(image);
    if (img == nullptr || y < 0 || y >= img->height()) return nullptr;
    return img->constScanLine(y);
}

/* The bytes from the stream's position to its end, read in pieces so that
 * memory only grows with bytes really present (a pipe has no size to ask);
 * false, with the reason kept, for a read error or more than BMP_FILE_MAX
 * bytes. */
static bool read_stream(std::FILE* f, std::vector<unsigned char>& bytes) {
    unsigned char piece[65536];
    bytes.clear();
    for (;;) {
        std::size_t n = std::fread(piece, 1, sizeof piece, f);
        if (bytes.size() + n > static_cast<std::size_t>(BMP_FILE_MAX)) {
            s_img.error = "file too large";
            return false;
        }
        bytes.insert(bytes.end(), piece, piece + n);
        if (n < sizeof piece) break;
    }
    if (std::ferror(f)) {
        s_img.error = "cannot read file";
        return false;
    }
    return true;
}

/* The whole file, or false with the reason kept. */
static bool read_file(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        s_img.error = "cannot open file";
        return false;
    }
    bool ok = read_stream(f, bytes);
    std::fclose(f);
    return ok;
}

/* A new image of the BMP file in bytes, or null with the reason kept. */
static xvt_image decode_bmp(const std::vector<unsigned char>& bytes) {
    xvtbmp_image pic{};
    const char* why = "";
    if (!xvtbmp_decode(bytes.data(), bytes.size(), &pic, &why)) {
        s_img.error = why;
        return nullptr;
    }
    xvt_image image = xvt_image_create(XVT_IMAGE_RGB, pic.width, pic.height);
    QImage* img = image_of(image);
    if (img == nullptr) {
        s_img.error = "out of memory";
        return nullptr;
    }
    for (int y = 0; y < pic.height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img->scanLine(y));
        const std::uint32_t* src = pic.px.data() + static_cast<std::size_t>(y) * pic.width;
        for (int x = 0; x < pic.width; ++x)
            row[x] = 0xFF000000u | src[x];
    }
    s_img.error.clear();
    return image;
}

xvt_image xvt_image_read_bmp(const char* path) {
    if (path == nullptr) {
        s_img.error = "no path";
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!read_file(path, bytes)) return nullptr;
    return decode_bmp(bytes);
}

xvt_image xvt_image_read_bmp_stream(std::FILE* stream) {
    if (stream == nullptr) {
        s_img.error = "no stream";
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!read_stream(stream, bytes)) return nullptr;
    return decode_bmp(bytes);
}

const QImage* xvtimage_qimage(xvt_image image) {
    return image_of(image);
}

const char* xvtimage_last_error() {
    return s_img.error.c_str();
}

int xvtimage_count() {
    return static_cast<int>(s_img.images.size());
}

void xvtimage_reset() {
    for (auto& [key, img] : s_img.images)
        delete img;
    s_img.images.clear();
    s_img.error.clear();
}
