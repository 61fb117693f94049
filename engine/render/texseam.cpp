/* render/texseam.cpp: stand-ins for the texture image cache. See texseam.h. */
#include "render/texseam.h"

#include <GL/gl.h>

#include "render/draw.h"

const ZIZbitmap* _ZIZtexseam_get(const char* file) {
    (void)file;
    return nullptr;
}

void _ZIZtexseam_bind(const ZIZbitmap* image) {
    if (_ZIZgl_hastextureobjects())
        glBindTexture(GL_TEXTURE_2D, image->glid);
    else
        glCallList(image->glid);
}
