/* app/project_view.cpp: interim */
#include "project_view.h"

#include "project.h"

static int component(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}
// Packs four bits per channel, red highest. Clamping to 255 first keeps each quotient within 15,
// so no channel spills into its neighbour: 255, 128, 0 gives 0xF80.
s16 colour12_from_rgb(int red, int green, int blue) {
    return (s16)(((component(red) / 16) << 8) + ((component(green) / 16) << 4) +
                 (component(blue) / 16));
}

// The low four bits lost in packing stay lost: 0xF80 returns 240, 128, 0.
void colour12_to_rgb(s16 rgb12, int* red, int* green, int* blue) {
    *red = ((rgb12 >> 8) & 0xf) * 16;
    *green = ((rgb12 >> 4) & 0xf) * 16;
    *blue = (rgb12 & 0xf) * 16;
}
void sensor_save_env(std::FILE* f) { std::fputs("// SENSORS;\n", f); }
void sensor_load_env(float, const char*) {}
void view_save_env(std::FILE* f) { std::fputs("// VIEWPOINTS;\n", f); }
void view_load_env(float, const char*) {}
void window_save_env(std::FILE* f) { std::fputs("// WINZIZS;\n", f); }
void window_load_env(float, const char*) {}
