/* render/gllight.cpp: the OpenGL side of single objects and of lights (see
 * gllight.h).
 *
 * Light slots: OpenGL lights 1 to 7 belong to the engine's lights that are
 * on, each at its renderer slot; OpenGL light 0 carries the ambient light
 * alone. A light that is off keeps its slot number, which then means
 * nothing: it is never pushed, so it can neither take over a slot that
 * another light holds now nor switch that light off. Every light push sets
 * all of an OpenGL light's parameters, so a slot used before by a spot light
 * shows nothing of it once a point light holds it.
 *
 * Light positions are given with the modelview identity (the view transform
 * is in the projection matrix), so they are world coordinates whatever
 * object matrix the last drawing left loaded.
 */
#include "render/gllight.h"

#include <GL/gl.h>
#include <cstring>
#include <vector>

#include "core/universe.h"
#include "core/viewstate.h"
#include "render/dlist.h"
#include "render/draw.h"
#include "ziz/lists.h"
#include "ziz/services.h"

/* ---- Constants ---------------------------------------------------------- */

/* Radians to degrees with the single-precision pi. */
#define GLLIGHT_DEGREES (180.0f / 3.1415927f)

/* OpenGL takes spot cutoffs of 0 to 90 degrees (or 180 for no cone); the
 * quarter turn in single precision converts to a hair above 90. */
#define GLLIGHT_MAX_CUTOFF 90.0f
#define GLLIGHT_NO_CUTOFF 180.0f

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool light_is_on(const ZIZlight* light);
static bool slot_taken_by_other(s16 slot, const ZIZlight* light);
static void push_light(const ZIZlight* light);
static void apply_ambient();
static void set_poly_colour(const ZIZpoly* poly);
static void set_normal(const float n[3]);

/* ---- Objects ------------------------------------------------------------ */

void ZIZgl_drawobject(ZIZobject* object) {
    if (object == nullptr) return;
    ZIZuniverse* universe = _ZIZuniverse_get();
    const u8 flags = universe != nullptr ? universe->renderflags : 0;
    if ((flags & ZIZ_RENDER_WIREFRAME) || (object->renderstyle & ZIZ_STYLE_WIREFRAME)) {
        _ZIZgl_drawwireframe(object);
    } else if (object->draw != nullptr) {
        object->draw(object);
    } else {
        _ZIZdlist_draw(object);
    }
}

void _ZIZgl_drawwireframe(ZIZobject* object) {
    if (object == nullptr) return;
    glDisable(GL_LIGHTING);
    for (const ZIZpoly* poly = object->polys; poly != nullptr; poly = poly->next) {
        const bool vertexcolours = (poly->vertexdata & ZIZ_PVD_COLOURS) != 0;
        if (!vertexcolours) glColor3ub(poly->red, poly->green, poly->blue);
        glBegin(GL_LINE_LOOP);
        for (const ZIZlistnode* node = poly->ring; node != nullptr; node = node->next) {
            const ZIZvertex* v = static_cast<const ZIZvertex*>(node->data);
            if (vertexcolours) glColor3ub(v->red, v->green, v->blue);
            glVertex3fv(v->position);
        }
        glEnd();
    }
    glEnable(GL_LIGHTING);
}

void _ZIZgl_calllist(ZIZobject* object) {
    if (object == nullptr) return;
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe != nullptr && (universe->renderflags & ZIZ_RENDER_WIREFRAME))
        _ZIZgl_drawwireframe(object);
    else if (object->displaylist != 0)
        glCallList(object->displaylist);
}

void ZIZgl_beginobject() {}

void ZIZgl_loadobjectmatrix(const float m[16]) {
    glLoadMatrixf(m);
    _ZIZframeview* view = _ZIZview_state();
    float d[3];
    for (int i = 0; i < 3; i++)
        d[i] = view->objecteye[i] - m[12 + i];
    // R's columns are m's first three columns; R transposed takes a world
    // offset into the object's stored frame.
    for (int c = 0; c < 3; c++)
        view->objecteye[c] = m[c * 4] * d[0] + m[c * 4 + 1] * d[1] + m[c * 4 + 2] * d[2];
}

void ZIZgl_restoreeye() {
    _ZIZframeview* view = _ZIZview_state();
    std::memcpy(view->objecteye, view->savedeye, sizeof view->objecteye);
}

void ZIZgl_translate(float x, float y, float z) {
    glTranslatef(x, y, z);
    _ZIZframeview* view = _ZIZview_state();
    view->objecteye[0] -= x;
    view->objecteye[1] -= y;
    view->objecteye[2] -= z;
}

void ZIZgl_scale(float x, float y, float z) {
    glScalef(x, y, z);
}

/* The grid's vertices are read into an array first: strips pair each vertex
 * with the one a row further on. The polygon cursor hands out the cells'
 * polygons in list order for their colours (quad strips) or normals (flat
 * triangle strips) and stops at the last. */
void ZIZgl_compilemesh(ZIZobject* object, int columns, int rows, int colour1, int colour2,
                       u8 twosided, u8 smooth, u8 stripkind) {
    if (object == nullptr || columns <= 0 || rows <= 0) return;
    const size_t perrow = (size_t)columns + 1;
    const size_t needed = perrow * ((size_t)rows + 1);
    std::vector<const ZIZvertex*> verts;
    for (const ZIZvertex* v = object->vertices; v != nullptr && verts.size() < needed; v = v->next)
        verts.push_back(v);
    if (verts.size() < needed || !_ZIZgl_ensurecurrent()) return;
    if (object->displaylist != 0 || object->displaylist2 != 0) _ZIZdlist_delete(object);
    if (object->polyorder != nullptr) _ZIZdlist_freetables(object);
    const GLuint list = glGenLists(1);
    if (list == 0) return;
    while (glGetError() != GL_NO_ERROR) {
    }

    const ZIZpoly* cursor = object->polys;
    auto take = [&cursor]() {
        const ZIZpoly* p = cursor;
        if (cursor != nullptr) cursor = cursor->next;
        return p;
    };
    glNewList(list, GL_COMPILE);
    // The grid's sidedness and shading are its own: the list puts back what
    // it changes, so the objects drawn after it keep the universe's shading
    // and the light model they expect.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    if (twosided) {
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    } else {
        glEnable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    }
    glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
    if (stripkind == 0) {
        if (object->polys != nullptr) {
            set_normal(object->polys->normal);
            if (colour1 == colour2) set_poly_colour(object->polys);
        }
        for (int r = 0; r < rows; r++) {
            glBegin(GL_QUAD_STRIP);
            for (int i = 0; i <= columns; i++) {
                glVertex3fv(verts[(size_t)(r + 1) * perrow + i]->position);
                if (colour1 != colour2 && i > 0) {
                    const ZIZpoly* p = take();
                    if (p != nullptr) set_poly_colour(p);
                }
                glVertex3fv(verts[(size_t)r * perrow + i]->position);
            }
            glEnd();
        }
    } else {
        glColor3f((float)((colour1 >> 8) & 0xf) / 15.0f, (float)((colour1 >> 4) & 0xf) / 15.0f,
                  (float)(colour1 & 0xf) / 15.0f);
        for (int r = 0; r < rows; r++) {
            glBegin(GL_TRIANGLE_STRIP);
            int k = 0;
            for (int i = 0; i <= columns; i++) {
                const ZIZvertex* pair[2] = {verts[(size_t)(r + 1) * perrow + i],
                                            verts[(size_t)r * perrow + i]};
                for (const ZIZvertex* v : pair) {
                    if (smooth) {
                        if (v->normal != nullptr) set_normal(v->normal);
                    } else if (k >= 2) {
                        const ZIZpoly* p = take();
                        if (p != nullptr) set_normal(p->normal);
                    }
                    glVertex3fv(v->position);
                    k++;
                }
            }
            glEnd();
        }
    }
    glPopAttrib();
    glEndList();
    if (glGetError() == GL_OUT_OF_MEMORY) {
        ZIZreport_fatal("Out of display list memory");
        return;
    }
    object->displaylist = list;
    object->draw = _ZIZgl_calllist;
    object->changehook = _ZIZdlist_delete;
}

/* ---- Lights ------------------------------------------------------------- */

void ZIZgl_lighton(ZIZlight* light) {
    if (light == nullptr || light->slot < 1 || light->slot >= ZIZ_LIGHT_SLOTS ||
        !light_is_on(light))
        return;
    if (!_ZIZgl_ensurecurrent()) return;
    push_light(light);
}

void ZIZgl_lightoff(ZIZlight* light) {
    if (light == nullptr || light->slot < 1 || light->slot >= ZIZ_LIGHT_SLOTS) return;
    if (slot_taken_by_other(light->slot, light) || !_ZIZgl_ensurecurrent()) return;
    glDisable((GLenum)(GL_LIGHT0 + light->slot));
}

void ZIZgl_setambient(float intensity) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    universe->ambient = intensity;
    apply_ambient();
}

void ZIZgl_setambientrgb(u8 r, u8 g, u8 b) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    universe->ambientrgb[0] = r;
    universe->ambientrgb[1] = g;
    universe->ambientrgb[2] = b;
    apply_ambient();
}

void ZIZgl_setattenuation(ZIZlight* light, float constant, float linear, float quadratic) {
    if (light == nullptr) return;
    light->attenuation[0] = constant;
    light->attenuation[1] = linear;
    light->attenuation[2] = quadratic;
    if (light->slot < 1 || light->slot >= ZIZ_LIGHT_SLOTS || !light_is_on(light) ||
        !_ZIZgl_ensurecurrent())
        return;
    const GLenum id = (GLenum)(GL_LIGHT0 + light->slot);
    glLightf(id, GL_CONSTANT_ATTENUATION, constant);
    glLightf(id, GL_LINEAR_ATTENUATION, linear);
    glLightf(id, GL_QUADRATIC_ATTENUATION, quadratic);
}

void ZIZgl_getattenuation(ZIZlight* light, float* constant, float* linear, float* quadratic) {
    if (light == nullptr) return;
    if (constant != nullptr) *constant = light->attenuation[0];
    if (linear != nullptr) *linear = light->attenuation[1];
    if (quadratic != nullptr) *quadratic = light->attenuation[2];
}

/* ---- Helpers ------------------------------------------------------------ */

/* True when the light is on the universe's on list (at most seven). */
static bool light_is_on(const ZIZlight* light) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return false;
    for (const ZIZlight* l = universe->lightson; l != nullptr; l = l->next)
        if (l == light) return true;
    return false;
}

/* True when a light that is on, other than this one, holds the slot. */
static bool slot_taken_by_other(s16 slot, const ZIZlight* light) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return false;
    for (const ZIZlight* l = universe->lightson; l != nullptr; l = l->next)
        if (l != light && l->slot == slot) return true;
    return false;
}

/* Every parameter of the light's OpenGL light, then enabled. The matrix
 * mode and matrices are left as they were. */
static void push_light(const ZIZlight* light) {
    const GLenum id = (GLenum)(GL_LIGHT0 + light->slot);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat diffuse[4] = {light->colour[0] * light->intensity,
                                light->colour[1] * light->intensity,
                                light->colour[2] * light->intensity, 1.0f};
    GLfloat position[4] = {light->position[0], light->position[1], light->position[2], 1.0f};
    GLfloat cutoff = GLLIGHT_NO_CUTOFF, exponent = 0.0f;
    GLfloat attenuation[3] = {1.0f, 0.0f, 0.0f};
    if (light->type == ZIZ_LIGHT_DIRECTED) {
        for (int i = 0; i < 3; i++)
            position[i] = -light->direction[i];
        position[3] = 0.0f;
    } else {
        std::memcpy(attenuation, light->attenuation, sizeof attenuation);
    }
    if (light->type == ZIZ_LIGHT_SPOT) {
        cutoff = light->spotangle * GLLIGHT_DEGREES;
        if (cutoff > GLLIGHT_MAX_CUTOFF) cutoff = GLLIGHT_MAX_CUTOFF;
        if (cutoff < 0.0f) cutoff = 0.0f;
        exponent = light->spotexponent;
    }

    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(id, GL_AMBIENT, black);
    glLightfv(id, GL_DIFFUSE, diffuse);
    glLightfv(id, GL_SPECULAR, black);
    glLightfv(id, GL_POSITION, position);
    glLightfv(id, GL_SPOT_DIRECTION, light->direction);
    glLightf(id, GL_SPOT_CUTOFF, cutoff);
    glLightf(id, GL_SPOT_EXPONENT, exponent);
    glLightf(id, GL_CONSTANT_ATTENUATION, attenuation[0]);
    glLightf(id, GL_LINEAR_ATTENUATION, attenuation[1]);
    glLightf(id, GL_QUADRATIC_ATTENUATION, attenuation[2]);
    glPopMatrix();
    glMatrixMode((GLenum)mode);
    glEnable(id);
}

/* OpenGL light 0 as the universe's ambient light. */
static void apply_ambient() {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr || !_ZIZgl_ensurecurrent()) return;
    const float a = universe->ambient;
    const GLfloat ambient[4] = {(float)universe->ambientrgb[0] / 255.0f * a,
                                (float)universe->ambientrgb[1] / 255.0f * a,
                                (float)universe->ambientrgb[2] / 255.0f * a, 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glEnable(GL_LIGHT0);
}

static void set_poly_colour(const ZIZpoly* poly) {
    glColor3ub(poly->red, poly->green, poly->blue);
}

static void set_normal(const float n[3]) {
    glNormal3fv(n);
}
