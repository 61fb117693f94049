/* app/ui/kelwtga.cpp: the Terrain - Targa tool window and the conversion of
 * an image into a height file; see kelwtga.h. The window runs the makers'
 * common handling (ui/maker.h).
 *
 * The image's header decides what is read. A short header, a run-length
 * (or any other compressed or unknown) image type, an interleaved image, a
 * depth other than 16, 24 or 32 bits and an image without pixels are
 * refused: their bytes are no pixels this conversion can read. What is
 * merely unusual but still plain pixels (a colour map before them, a
 * colour-mapped or grey image type, odd attribute bits, the reserved bit)
 * makes the file doubtful, and the user is asked whether to go on. Every
 * seek and read of the pixels is checked, and a conversion that stops
 * leaves the height file as it was.
 */
#include "ui/kelwtga.h"

#include "model/workspace.h"
#include "ui/maker.h"
#include "ui/tools.h"

#include "xvt/xvt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const long FIELDS[] = {TTGA_LENGTH_X, TTGA_ALTITUDE, TTGA_LENGTH_Z, TTGA_SAMPLES_X, TTGA_SAMPLES_Z};
/* Samples are one more than the cells the engine counts. */
const maker_rule RULES[] = {{MAKER_POSITIVE, 0, EDIT_WORLD_LIMIT, "Patch Length X"},
                            {MAKER_WHOLE, 0, EDIT_WORLD_LIMIT, "Altitude Y"},
                            {MAKER_POSITIVE, 0, EDIT_WORLD_LIMIT, "Patch Length Z"},
                            {MAKER_WHOLE, 0, MAKER_CELLS_MAX + 1, "Number of Polygons across"},
                            {MAKER_WHOLE, 0, MAKER_CELLS_MAX + 1, "Number of Polygons down"}};

void generate(xvt_win win) {
    if (win == nullptr) return;
    char name[129] = "";
    if (!maker_name_read(win, TTGA_NAME, name)) return;
    char image[XVT_PATH_MAX + XVT_NAME_MAX] = "";
    xvt_win_get_title(xvt_win_get_ctl(win, TTGA_FILE), image, sizeof image);
    double v[5];
    if (!maker_fields_read(win, FIELDS, RULES, 5, v)) return;
    make_terrain_targa((int)v[3], (int)v[4], (float)v[0], (float)v[1], (float)v[2],
                       TERRAIN_DATA_COLOUR, maker_checked(win, TTGA_BOTHSIDES),
                       maker_checked(win, TTGA_GOURAUD), maker_checked(win, TTGA_STRIPS), name,
                       image, maker_checked(win, TTGA_IN_VIEW));
}

void browse(xvt_win win) {
    xvt_file_spec spec{};
    const project* p = workspace_project();
    if (p == nullptr || !xvt_dir_from_str(p->image_dir, &spec.dir)) {
        app_error_pair("kelwtga", __LINE__, "failed to convert image dir to xvt representation\n");
        return;
    }
    str_copy(spec.type, sizeof spec.type, "tga");
    if (xvt_dlg_file_open(&spec, "Select Image file...") != XVT_FILE_OK) return;
    char dir[XVT_PATH_MAX] = "";
    char path[XVT_PATH_MAX + XVT_NAME_MAX] = "";
    if (xvt_dir_to_str(&spec.dir, dir, sizeof dir) && str_join(path, sizeof path, dir, "/", spec.name))
        xvt_win_set_title(xvt_win_get_ctl(win, TTGA_FILE), path);
}

void scan(xvt_win win) {
    char image[XVT_PATH_MAX + XVT_NAME_MAX] = "";
    xvt_win_get_title(xvt_win_get_ctl(win, TTGA_FILE), image, sizeof image);
    int w = 50, h = 50;
    targa_grid_size(image, &w, &h);
    char text[16];
    std::snprintf(text, sizeof text, "%d", w);
    xvt_win_set_title(xvt_win_get_ctl(win, TTGA_SAMPLES_X), text);
    std::snprintf(text, sizeof text, "%d", h);
    xvt_win_set_title(xvt_win_get_ctl(win, TTGA_SAMPLES_Z), text);
}

bool button(xvt_win win, long id) {
    if (id == TTGA_BROWSE) {
        browse(win);
        return true;
    }
    if (id == TTGA_SCAN) {
        scan(win);
        return true;
    }
    return false;
}

const maker_form FORM = {TW_TERRAIN_TARGA, TTGA_NAME, "targa", TTGA_GENERATE,
                         terrain_targa_dialog_init, generate, button};

/* ---- The image ---------------------------------------------------------- */

constexpr int HEADER_SIZE = 18;
constexpr const char* HEADER_SHORT = "EOF reached/read-error while reading targa header file\n";

/* The 18-byte header; false, with the warnings, when the file does not
 * open or its header is cut short. */
std::FILE* header_read(const char* image, unsigned char h[HEADER_SIZE]) {
    std::FILE* f = file_open_regular(image);
    if (f == nullptr) {
        xvt_dlg_warning("File %s cannot be opened \n", image);
        return nullptr;
    }
    if (std::fread(h, 1, HEADER_SIZE, f) != (std::size_t)HEADER_SIZE) {
        xvt_dlg_warning("%s", HEADER_SHORT);
        std::fclose(f);
        return nullptr;
    }
    return f;
}

unsigned word_at(const unsigned char* h, int at) {
    return (unsigned)h[at] | (unsigned)h[at + 1] << 8;
}

/* Where the pixels start, their size and the image's size, once the
 * header's checks have let the image through. */
struct pixels {
    long start;
    int bytes;
    unsigned width, height;
};

/* The header's checks, in their order: the warnings, and whether the
 * pixels can be read (the user answering the question about a doubtful
 * file). */
bool header_check(const char* image, const unsigned char* h, pixels* px) {
    const int colour_map = h[1], type = h[2], depth = h[16], descriptor = h[17];
    const int attribute_bits = descriptor & 0x0F;
    bool doubtful = false;
    if (colour_map != 0) {
        xvt_dlg_warning("Colour map included... skipping approprite number of bytes.\n");
        doubtful = true;
    }
    if (type != 2) {
        xvt_dlg_warning("Targa image type: %i\n", type);
        // Colour-mapped (1) and grey (3) images still hold one plain value
        // a pixel; run-length (9, 10, 11) and every other type do not, and
        // their bytes would be read as heights.
        if (type != 1 && type != 3) return false;
        doubtful = true;
    }
    if (depth == 16 && attribute_bits != 0 && attribute_bits != 1) {
        xvt_dlg_warning("Incorrect number of attribute bits (%i) for Targa16 format\n", attribute_bits);
        doubtful = true;
    } else if (depth == 24 && attribute_bits != 0) {
        xvt_dlg_warning("Incorrect number of attribute bits (%i) for Targa24 format.\n", attribute_bits);
        doubtful = true;
    } else if (depth == 32 && attribute_bits != 8) {
        xvt_dlg_warning("Incorrect number of attribute bits (%i) for Targa32 format.\n", attribute_bits);
        doubtful = true;
    }
    if ((descriptor & 0x10) != 0) {
        xvt_dlg_warning("Reserved bit 4 in descriptor byte has been set\n");
        doubtful = true;
    }
    switch (descriptor & 0xC0) {
    case 0x40:
        xvt_dlg_warning("2-way interleaving format found. (Currently unsupported)\n");
        return false;
    case 0x80:
        xvt_dlg_warning("4-way interleaving format found. (Currently unsupported)\n");
        return false;
    case 0xC0:
        xvt_dlg_warning("Unknown interleaving format found.\n");
        return false;
    default:
        break;
    }
    if (depth != 16 && depth != 24 && depth != 32) {
        xvt_dlg_warning("Unknown Targa format (%i)\n", depth);
        return false;
    }
    px->width = word_at(h, 12);
    px->height = word_at(h, 14);
    if (px->width == 0 || px->height == 0) {
        xvt_dlg_warning("Targa image %s holds no pixels\n", image);
        return false;
    }
    if (doubtful && xvt_dlg_ask("Continue", "Cancel", nullptr, "File %s is of unknown format", image) != 1)
        return false;
    const long entry_bytes = ((long)h[7] + 7) / 8;
    px->start = HEADER_SIZE + (long)h[0] + (long)word_at(h, 5) * entry_bytes;
    px->bytes = depth / 8;
    return true;
}

/* Sample (i, j)'s height, from pixel (trunc(i sx), trunc(j sz)) in file
 * order; false when the image ends before it. */
bool sample_read(std::FILE* f, const pixels& px, long column, long row, int altitude, float* out) {
    const long at = px.start + (row * (long)px.width + column) * px.bytes;
    unsigned char b[4];
    if (std::fseek(f, at, SEEK_SET) != 0 ||
        std::fread(b, 1, (std::size_t)px.bytes, f) != (std::size_t)px.bytes)
        return false;
    if (px.bytes == 2) {
        const unsigned w = word_at(b, 0);
        const unsigned sum = (w & 31) + (w >> 5 & 31) + (w >> 10 & 31);
        *out = (float)(altitude / 93.0 * sum);
    } else {
        const unsigned sum = (unsigned)b[0] + b[1] + b[2];
        *out = (float)(altitude / 765.0 * sum);
    }
    return true;
}

/* The heights of the image into out; false, with the warning, when the
 * image ends early or out cannot be written. */
bool heights_write(std::FILE* f, const pixels& px, int nx, int nz, int altitude, std::FILE* out,
                   const char* height_file) {
    const float sx = (float)px.width / (float)nx, sz = (float)px.height / (float)nz;
    for (int j = 0; j < nz; ++j) {
        long row = std::min((long)((float)j * sz), (long)px.height - 1);
        for (int i = 0; i < nx; ++i) {
            long column = std::min((long)((float)i * sx), (long)px.width - 1);
            float height = 0.0f;
            if (!sample_read(f, px, column, row, altitude, &height)) {
                xvt_dlg_warning("unexpected EOF found...(%i,%i)\n", i, j);
                return false;
            }
            if (std::fprintf(out, "%5f  ", (double)height) < 0) {
                xvt_dlg_warning("unable to write terrain data to %s\n", height_file);
                return false;
            }
        }
        if (std::fputc('\n', out) == EOF) {
            xvt_dlg_warning("unable to write terrain data to %s\n", height_file);
            return false;
        }
    }
    return true;
}

}  // namespace

/* ---- The window --------------------------------------------------------- */

long terrain_targa_eh(xvt_win win, xvt_event* ev) {
    return maker_form_eh(FORM, win, ev);
}

void terrain_targa_dialog_init(xvt_win win) {
    maker_name_propose(win, TTGA_NAME, "targa");
    xvt_win_set_title(xvt_win_get_ctl(win, TTGA_LENGTH_X), "10.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TTGA_ALTITUDE), "10.0");
    xvt_win_set_title(xvt_win_get_ctl(win, TTGA_LENGTH_Z), "10.0");
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TTGA_GOURAUD), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TTGA_BOTHSIDES), true);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TTGA_STRIPS), false);
    xvt_ctl_set_checked(xvt_win_get_ctl(win, TTGA_IN_VIEW), true);
    xvt_win_set_focus(xvt_win_get_ctl(win, TTGA_GENERATE));
}

void terrain_targa_dialog_generate() {
    generate(tool_window_open_window(TW_TERRAIN_TARGA));
}

/* ---- The conversion ----------------------------------------------------- */

void targa_grid_size(const char* image, int* width_cells, int* height_cells) {
    *width_cells = 50;
    *height_cells = 50;
    unsigned char h[HEADER_SIZE];
    std::FILE* f = header_read(image, h);
    if (f == nullptr) return;
    std::fclose(f);
    *width_cells = (int)word_at(h, 12) - 1;
    *height_cells = (int)word_at(h, 14) - 1;
}

bool targa_height_file(char* path, std::size_t size) {
    // The XDG base directories: a relative XDG_CACHE_HOME is to be ignored.
    std::string base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        xvt_dlg_warning("unable to find a directory for terrain data: HOME is not set\n");
        return false;
    }
    const std::string dir = base + "/kelmora";
    // Each missing directory is made for the user alone; whether the last
    // one stands is what counts.
    for (std::size_t at = 1; at <= dir.size(); ++at)
        if (at == dir.size() || dir[at] == '/') mkdir(dir.substr(0, at).c_str(), 0700);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        xvt_dlg_warning("unable to make the directory %s for terrain data\n", dir.c_str());
        return false;
    }
    const std::string file = dir + "/temp.dat";
    if (!str_copy(path, size, file.c_str())) {
        xvt_dlg_warning("unable to write terrain data to %s\n", file.c_str());
        return false;
    }
    return true;
}

bool targa_to_heights(const char* image, int samples_x, int samples_z, int altitude,
                      const char* height_file) {
    unsigned char h[HEADER_SIZE];
    std::FILE* f = header_read(image, h);
    if (f == nullptr) return false;
    pixels px{};
    if (samples_x < 1 || samples_z < 1 || !header_check(image, h, &px)) {
        std::fclose(f);
        return false;
    }
    // Through the engine's save routine: written whole beside the height
    // file, then put in its place, so a conversion that stops leaves the
    // earlier file untouched; a name of no regular file is refused.
    char why[ZIZ_SAVE_WHY];
    ZIZsavefile* save = ZIZsave_open(height_file, why, sizeof why);
    if (save == nullptr) {
        xvt_dlg_warning("unable to write terrain data to %s\n", height_file);
        xvt_dlg_warning("%s\n", why);
        std::fclose(f);
        return false;
    }
    bool ok = heights_write(f, px, samples_x, samples_z, altitude, ZIZsave_stream(save), height_file);
    std::fclose(f);
    if (!ZIZsave_close(save, ok ? 1 : 0, why, sizeof why) && ok) {
        xvt_dlg_warning("unable to write terrain data to %s\n", height_file);
        ok = false;
    }
    return ok;
}

object_entity* make_terrain_targa(int samples_x, int samples_z, float size_x, float altitude,
                                  float size_z, s16 colour, u8 twosided, u8 smooth, u8 strips,
                                  const char* name, const char* image, u8 in_view) {
    // A grid needs a cell each way: fewer samples build nothing, so the image
    // is not even read.
    if (samples_x < 2 || samples_z < 2 || !(std::fabs(altitude) < (float)INT_MAX)) {
        xvt_dlg_warning("unable to create data terrain\n");
        return nullptr;
    }
    char height_file[XVT_PATH_MAX];
    if (!targa_height_file(height_file, sizeof height_file)) return nullptr;
    app_info("reading file...\n");
    if (!targa_to_heights(image != nullptr ? image : "", samples_x, samples_z, (int)altitude,
                          height_file))
        return nullptr;
    app_info("terrain data stored at: %s\n", height_file);
    return make_terrain_data(samples_x, samples_z, size_x, size_z, colour, twosided, smooth,
                             strips, name, height_file, in_view);
}
