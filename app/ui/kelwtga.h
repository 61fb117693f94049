/* app/ui/kelwtga.h: the Terrain - Targa tool window (152): a terrain whose
 * heights are the brightness of a Targa image's pixels.
 *
 * Generate converts the image into a height file, written in the user's own
 * cache directory ($XDG_CACHE_HOME/kelmora/temp.dat, or
 * ~/.cache/kelmora/temp.dat), and builds the terrain from that file. The file
 * is replaced only by a conversion that went through to its end, and a
 * conversion that stops builds nothing, so a terrain is never built from an
 * earlier image's heights.
 */
#ifndef APP_KELWTGA_H
#define APP_KELWTGA_H

#include "model/object.h"

#include "xvt/xvttypes.h"

#include <cstddef>

/* Control ids. */
enum {
    TTGA_NAME = 3,
    TTGA_FILE = 4,
    TTGA_BROWSE = 5,
    TTGA_LENGTH_X = 10,
    TTGA_ALTITUDE = 11,
    TTGA_LENGTH_Z = 12,
    TTGA_GOURAUD = 15,
    TTGA_BOTHSIDES = 16,
    TTGA_STRIPS = 17,
    TTGA_IN_VIEW = 18,
    TTGA_SAMPLES_X = 19,
    TTGA_SAMPLES_Z = 20,
    TTGA_SCAN = 21,
    TTGA_GENERATE = 22,
};

long terrain_targa_eh(xvt_win win, xvt_event* ev);
void terrain_targa_dialog_init(xvt_win win);
/* Generate of the open window: name checks, then the lengths, the altitude
 * and the sample counts by their rules, then the maker; the image path is
 * taken as typed. */
void terrain_targa_dialog_generate();

/* Converts the image into the height file and builds a terrain of
 * samples_x by samples_z heights from it; altitude, truncated toward zero,
 * is the height of a white pixel. Null, with the reason shown, when the
 * conversion stops or the engine refuses the terrain. */
object_entity* make_terrain_targa(int samples_x, int samples_z, float size_x, float altitude,
                                  float size_z, s16 colour, u8 twosided, u8 smooth, u8 strips,
                                  const char* name, const char* image, u8 in_view);

/* Width - 1 and height - 1 of a Targa image, or 50 and 50 (with a warning)
 * when its header cannot be read. */
void targa_grid_size(const char* image, int* width_cells, int* height_cells);

/* The height file's path in the user's cache directory, which is made (for
 * the user alone) when missing; false, with a warning, when there is no
 * such directory or it cannot be made. */
bool targa_height_file(char* path, std::size_t size);

/* The conversion alone: samples_x by samples_z samples of the image, their
 * heights of 0 to altitude written to height_file as rows of "%5f  " ended
 * by "\n". The file is written whole under another name and then put in
 * place. False, with the reason shown and height_file as it was, when the
 * image cannot be opened or read, is refused, the user cancels the question
 * about a doubtful file, or the file cannot be written. */
bool targa_to_heights(const char* image, int samples_x, int samples_z, int altitude,
                      const char* height_file);

#endif
