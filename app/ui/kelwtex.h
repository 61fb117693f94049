/* app/ui/kelwtex.h: the Texture tool window (155) and its two panels, the
 * map panel (169, Draped mode) and the apply panel (172, Faceted mode).
 *
 * The window loads an image (Targa, BMP or GIF, by the file's extension),
 * shows it scaled, and puts it on the world: Faceted, on every selected
 * Object and Polygon, each polygon mapping it in its own plane; Draped, on
 * the Object of every selected uv map, with co-ordinates projected through
 * the map's gizmo. The renderer reads Targa files only, so an image of
 * another format is converted first, after a notice that lets the designer
 * choose where the Targa file goes. Every object the image reached gets one
 * Texture entity, replacing the one it had.
 *
 * The image applied is the file that was loaded, whatever the file field
 * was edited to since: the field is the place to type a file to load, and
 * Apply puts on the world what the window shows.
 */
#ifndef APP_UI_KELWTEX_H
#define APP_UI_KELWTEX_H

#include "model/entity.h"

#include "xvt/xvttypes.h"

#include <cstddef>

/* Control ids of window 155. */
enum {
    TEX_FILE_LABEL = 1, TEX_FILE = 2, TEX_SIZE = 3, TEX_BROWSE = 4, TEX_PICTURE = 5,
    TEX_MODE = 6, TEX_MODE_LABEL = 7
};

/* Control ids of the map panel (169). */
enum {
    TMAP_GROUP = 1, TMAP_PLANE = 2, TMAP_SPHERE = 3, TMAP_CYLINDER = 4,
    TMAP_SHADED = 5, TMAP_TRANSPARENT = 6, TMAP_APPLY = 7, TMAP_GENERATE = 8
};

/* Control ids of the apply panel (172). */
enum { TSUB_SHADED = 1, TSUB_TRANSPARENT = 2, TSUB_APPLY = 3 };

/* The longest image path the window takes, terminating zero included. */
#define TEXTURE_PATH_MAX 129

/* The private state of the "texture" descriptor, kept for the whole run. */
struct texture_state {
    xvt_image image;              /* the image shown and applied; null at start */
    u8 faceted;                   /* 1 Faceted mode, 0 Draped */
    char file[TEXTURE_PATH_MAX];  /* the file the image was loaded from (or
                                     converted to) */
};

/* Frees what the state holds (the end of the run). */
void texture_state_release(texture_state* s);

long texture_eh(xvt_win win, xvt_event* ev);
long texture_map_eh(xvt_win win, xvt_event* ev);
long texture_sub_eh(xvt_win win, xvt_event* ev);

void texture_dialog_init(xvt_win win);
void texture_dialog_update();
void texture_map_dialog_update();
void texture_apply_dialog_update();

/* The mode button: Faceted to Draped and back. */
void texture_dialog_mode();
/* Browse: the file dialog, then the chosen file loaded. */
void texture_dialog_browse();
/* Loads the image named in the file field. */
void texture_dialog_load();
void texture_dialog_load_tga(const char* path);
void texture_dialog_load_bmp(const char* path);
/* Shows image (which the window then holds) as loaded from path; null
 * shows no image. */
void texture_dialog_show(xvt_image image, const char* path);
void texture_dialog_draw();
void texture_dialog_apply();
void texture_apply_selected(const char* tga_path);
void texture_apply_uvmaps(const char* tga_path);
void uvmap_create_selected();

/* The held image (tests). */
xvt_image texture_dialog_image();
/* 1 Faceted, 0 Draped. */
int texture_dialog_faceted();

/* The image format a path names by its extension, the letters after the
 * last '.' of its file name, all in one case: 't' Targa, 'b' BMP, 'g' GIF,
 * 0 anything else (no extension included). */
char texture_file_format(const char* path);
/* The Targa file a converted image goes to: the path with its extension
 * replaced by "tga" (added when it has none). False when it does not fit
 * out. */
bool texture_targa_name(const char* path, char* out, std::size_t size);

#endif
