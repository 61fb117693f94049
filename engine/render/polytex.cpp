/* render/polytex.cpp: polygon textures (see polytex.h and ziz/texture.h).
 *
 * Texture coordinates are in image units: u runs left to right across the
 * image, v from the top row (v = 1 is the first stored row's far end, as the
 * rows are stored bottom first). Every edit works on the record's arrays in
 * ring order and leaves the count unchanged.
 *
 * The editing operations share one guard: a polygon of an object that has
 * a draw function is locked (its display lists hold the coordinates), and
 * the owner's change hook is told before anything changes so that the
 * render-class tables are rebuilt.
 */
#include "render/polytex.h"

#include <cmath>
#include <cstring>

#include "core/object.h"
#include "core/universe.h"
#include "render/texcache.h"
#include "ziz/lists.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"

/* ---- Constants ---------------------------------------------------------- */

/* Bounds the coordinate fit starts from. */
#define POLYTEX_FIT_START 1e38f

/* ---- Module state ------------------------------------------------------- */

/* The reported-names list is process-wide: a missing image is reported
 * once whichever object asks for it, as long as it stays among the most
 * recent failures. Slot 0 is the oldest. _ZIZpolytex_reset clears it. */
static struct {
    char* names[ZIZ_POLYTEX_REPORTED]; /* owned copies; null slots are empty */
} REPORTED = {{nullptr}};

/* ---- Helpers (prototypes) ----------------------------------------------- */

static bool locked(const ZIZpoly* polygon);
static bool editable(const ZIZpoly* polygon);
static void tell_owner(ZIZpoly* polygon);
static void mark_moved(ZIZpoly* polygon);
static void edited(ZIZpoly* polygon);
static char* copy_string(const char* text);
static float* copy_floats(const float* from, int count);
static void fit_uv(ZIZpolytex* texture);
static void resolve_one(ZIZpoly* polygon);

/* ---- Records ------------------------------------------------------------ */

ZIZpolytex* _ZIZpolytex_new(const char* name) {
    // Zeroed memory is what makes the record unresolved: image, u and v are null, and count,
    // shifts and flags are 0. Only the name and the scale need setting by hand.
    ZIZpolytex* texture = (ZIZpolytex*)_ZIZmem_calloc(1, sizeof(ZIZpolytex));
    texture->name = copy_string(name != nullptr ? name : "");
    // The first two characters keep their case because resolve_one matches the letter in upper
    // case only: "V_Wall.TGA" becomes "V_wall.tga". Both tests are needed, since in a name of one
    // character name + 2 would lie past the terminator.
    if (texture->name[0] != '\0' && texture->name[1] != '\0') ZIZstring_lower(texture->name + 2);
    texture->scale = 1.0f;
    return texture;
}

// Gives back the record's one image reference and frees the arrays it owns. The record is not
// unlinked from a polygon here, so a caller must clear or replace polygon->texture itself.
void ZIZpolytex_delete(ZIZpolytex* texture) {
    if (texture == nullptr) return;
    if (texture->image != nullptr) ZIZbitmap_release(texture->image);
    ZIZfree(texture->name);
    ZIZfree(texture->u);
    ZIZfree(texture->v);
    ZIZfree(texture);
}

ZIZpolytex* ZIZpolytex_copy(ZIZpolytex* texture) {
    if (texture == nullptr) return nullptr;
    // An unresolved record is fully described by its name, so the copy starts from that name and
    // is resolved on its own later.
    if (!texture->resolved) return _ZIZpolytex_new(texture->name);
    ZIZpolytex* copy = _ZIZpolytex_new("");
    copy->image = texture->image;
    // The copy will release the image in its own ZIZpolytex_delete, so it must count as a holder
    // of its own.
    if (copy->image != nullptr) copy->image->refcount++;
    copy->count = texture->count;
    copy->u = copy_floats(texture->u, texture->count);
    copy->v = copy_floats(texture->v, texture->count);
    copy->shaded = texture->shaded;
    copy->transparent = texture->transparent;
    copy->resolved = 1;
    return copy;
}

bool ZIZpolytex_apply(ZIZpoly* polygon, const char* file, const float* u, const float* v,
                      u8 shaded, u8 transparent) {
    if (polygon == nullptr || locked(polygon) || u == nullptr || v == nullptr) return false;
    // The owner is told before the image is looked up, so the hook runs even when the image turns
    // out to be missing. In that case the polygon keeps its old record.
    tell_owner(polygon);
    ZIZbitmap* image = file != nullptr ? ZIZbitmap_get(file) : nullptr;
    if (image == nullptr) {
        ZIZpolytex_error(file != nullptr ? file : "");
        return false;
    }
    // ZIZbitmap_get is not treated as handing over a reference: the record takes its own in
    // _ZIZpolytex_applyimage.
    return _ZIZpolytex_applyimage(polygon, image, u, v, shaded, transparent);
}

/* The old record, when there is one, goes after the new one has taken its
 * reference, so re-applying the same image never unloads it. */
bool _ZIZpolytex_applyimage(ZIZpoly* polygon, ZIZbitmap* image, const float* u, const float* v,
                            u8 shaded, u8 transparent) {
    if (polygon == nullptr || image == nullptr || locked(polygon)) return false;
    tell_owner(polygon);
    ZIZpolytex* texture = _ZIZpolytex_new("");
    // A negative vertex count is taken as 0, so the record's count and the array sizes can never
    // be negative.
    const int count = polygon->vertexcount > 0 ? polygon->vertexcount : 0;
    texture->image = image;
    image->refcount++;
    texture->count = (s16)count;
    // The coordinates are copied before the old record is deleted, so u and v may point into the
    // polygon's present arrays.
    texture->u = copy_floats(u, count);
    texture->v = copy_floats(v, count);
    texture->shaded = shaded;
    texture->transparent = transparent;
    texture->resolved = 1;
    ZIZpolytex_delete(polygon->texture);
    polygon->texture = texture;
    ZIZpolytex_changed(polygon);
    mark_moved(polygon);
    return true;
}

bool ZIZpolytex_applyrev(ZIZpoly* polygon, const char* file, const float* u, const float* v,
                         u8 transparent, u8 shaded) {
    // The two flags arrive here in the opposite order from ZIZpolytex_apply. Both are u8, so the
    // compiler would not notice a mix-up.
    return ZIZpolytex_apply(polygon, file, u, v, shaded, transparent);
}

void ZIZpolytex_loadobject(ZIZobject* object) {
    if (object == nullptr) return;
    // Resolving replaces or drops a polygon's record but leaves the polygon list alone, so the
    // walk can go on through next. Records already resolved are skipped, which makes a second call
    // harmless.
    for (ZIZpoly* polygon = object->polys; polygon != nullptr; polygon = polygon->next)
        resolve_one(polygon);
    // The convex pieces are polygons with records of their own and need the same pass.
    if (object->convex != nullptr)
        for (ZIZpoly* polygon = object->convex->polys; polygon != nullptr; polygon = polygon->next)
            resolve_one(polygon);
}

void ZIZpolytex_loadall(void) {
    ZIZuniverse* universe = _ZIZuniverse_get();
    if (universe == nullptr) return;
    // Objects are reached through the scenery boxes only; an object that no box holds is not
    // resolved here. A box without an object is passed over by the null test in
    // ZIZpolytex_loadobject.
    for (ZIZcullbox* box = universe->scenery; box != nullptr; box = box->next)
        ZIZpolytex_loadobject(box->object);
}

/* The list keeps the most recent failures, newest last: a repeated name
 * moves to the end silently, a new one pushes the oldest out. */
void ZIZpolytex_error(const char* file) {
    if (file == nullptr) return;
    const int n = ZIZ_POLYTEX_REPORTED;
    int found = -1;
    for (int i = 0; i < n; i++)
        if (REPORTED.names[i] != nullptr && std::strcmp(REPORTED.names[i], file) == 0) found = i;
    const bool known = found >= 0;
    // A known name keeps its existing copy, which only changes slot. Only a new name is allocated,
    // so each slot goes on owning exactly one string.
    char* name = known ? REPORTED.names[found] : copy_string(file);
    if (!known) {
        ZIZfree(REPORTED.names[0]);
        // Treating slot 0 as the found one lets a single loop serve both cases. With a in slot 5
        // and b in slot 6, reporting a again moves b to 5 and a to 6; reporting a new c frees slot
        // 0, moves every other name down one and puts c in 6.
        found = 0;
    }
    for (int i = found; i < n - 1; i++)
        REPORTED.names[i] = REPORTED.names[i + 1];
    REPORTED.names[n - 1] = name;
    if (!known) ZIZreport_warning("Texure %s not found\n", file);
}

const char* _ZIZpolytex_imagename(const ZIZpolytex* texture) {
    if (texture == nullptr) return "";
    if (texture->image != nullptr && texture->image->name != nullptr) return texture->image->name;
    const char* name = texture->name != nullptr ? texture->name : "";
    // "V_wall.tga" gives "wall.tga", while a name without '_' in second place is returned whole.
    // The result points into the record or its image and is valid only as long as they are.
    return std::strlen(name) >= 2 && name[1] == '_' ? name + 2 : name;
}

bool ZIZpolytex_supported(void) {
    return true;
}

void ZIZpolytex_changed(ZIZpoly* polygon) {
    (void)polygon;
}

void _ZIZpolytex_reset() {
    // The loop variable is a reference so that the slot itself is cleared; otherwise the next
    // report would compare against freed strings.
    for (char*& name : REPORTED.names) {
        ZIZfree(name);
        name = nullptr;
    }
}

/* ---- Applying by plane projection --------------------------------------- */

bool ZIZpoly_settexture(ZIZpoly* polygon, const char* file, u8 shaded, u8 transparent) {
    // A null polygon counts as success with nothing to do, unlike a locked polygon or a null file.
    if (polygon == nullptr) return true;
    if (locked(polygon) || file == nullptr) return false;
    tell_owner(polygon);
    _ZIZuniverse_touch();
    const ZIZpolytex* old = polygon->texture;
    // Compared now because the old record, and perhaps its image, is gone after the removal below.
    const bool same = old != nullptr && old->image != nullptr && old->image->name != nullptr &&
                      std::strcmp(old->image->name, file) == 0;
    // The lookup comes before the removal, so a missing image leaves the old texture in place.
    ZIZbitmap* image = ZIZbitmap_get(file);
    if (image == nullptr) {
        ZIZpolytex_error(file);
        return false;
    }
    // The extra reference keeps a shared image alive while the old record,
    // its only other holder maybe, goes.
    if (same) image->refcount++;
    ZIZpoly_removetexture(polygon);
    if (same) image->refcount--;

    ZIZpolytex* texture = _ZIZpolytex_new("");
    texture->image = image;
    image->refcount++;
    texture->shaded = shaded;
    texture->transparent = transparent;
    texture->resolved = 1;
    const int count = polygon->vertexcount > 0 ? polygon->vertexcount : 0;
    texture->count = (s16)count;
    // At least one float is asked for, so a polygon without corners still gets real arrays to
    // free.
    texture->u = (float*)_ZIZmem_calloc(count > 0 ? count : 1, sizeof(float));
    texture->v = (float*)_ZIZmem_calloc(count > 0 ? count : 1, sizeof(float));
    polygon->texture = texture;

    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // q is the turn from the pose the geometry was built in to the present one. Without an owner
    // it stays the identity.
    if (polygon->owner != nullptr)
        ZIZquat_invmult(polygon->owner->geometrypose.orientation, polygon->owner->pose.orientation, q);
    float frame[4];
    _ZIZpoly_textureframe(polygon, q, frame);
    int i = 0;
    // The walk stops at whichever ends first, the ring or the count. If the ring is shorter, the
    // remaining entries keep the 0 from the allocation until the fit.
    for (ZIZlistnode* node = polygon->ring; node != nullptr && i < count; node = node->next, i++) {
        const ZIZvertex* vertex = (const ZIZvertex*)node->data;
        float d[3];
        // Measuring from the centroid keeps the numbers small; the choice of origin does not
        // affect the result, because fit_uv subtracts the smallest value.
        for (int k = 0; k < 3; k++)
            d[k] = vertex->position[k] - polygon->centroid[k];
        ZIZquat_rotatevector(d, q, d);
        // The frame lays the polygon's plane onto the u-v plane, so the first two components are
        // the coordinates and the third, the distance off the plane, is dropped.
        ZIZquat_rotatevector(d, frame, d);
        texture->u[i] = d[0];
        texture->v[i] = d[1];
    }
    fit_uv(texture);
    mark_moved(polygon);
    const float w = (float)image->width, h = (float)image->height;
    // The fit left texels from 0 to size - 1; this makes them image units. On an image 64 texels
    // wide the right edge becomes 63 / 64 = 0.984. v is turned over because the frame measures it
    // upwards while the record counts from the top row: the lowest corner gets 1 and the highest 1
    // - 63 / 64 = 0.016.
    for (int k = 0; k < count; k++) {
        texture->u[k] = texture->u[k] / w;
        texture->v[k] = 1.0f - texture->v[k] / h;
    }
    ZIZpolytex_changed(polygon);
    return true;
}

// Finds an edge e in the polygon's plane to serve as the v direction, completes it with the normal
// and their cross product to a set of axes, and returns the rotation into those axes.
// ZIZpoly_settexture applies the result to each corner.
void _ZIZpoly_textureframe(const ZIZpoly* polygon, const float q[4], float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (polygon == nullptr || q == nullptr) return;
    // Only the vector part is tested: when it is all 0 the quaternion turns nothing and the
    // rotations can be left out.
    const bool rotated = q[0] != 0.0f || q[1] != 0.0f || q[2] != 0.0f;
    float n[3] = {polygon->normal[0], polygon->normal[1], polygon->normal[2]};
    if (rotated) ZIZquat_rotatevector(n, q, n);

    // Neighbouring corners closer than the tolerance on all three axes count as one point. Such an
    // edge has no dependable direction and could have length 0.
    auto differ = [](const float* a, const float* b) {
        return std::fabs(a[0] - b[0]) >= ZIZ_TOLERANCE || std::fabs(a[1] - b[1]) >= ZIZ_TOLERANCE ||
               std::fabs(a[2] - b[2]) >= ZIZ_TOLERANCE;
    };
    float e[3] = {0.0f, 0.0f, 0.0f};
    bool found = false;
    const bool flat = std::fabs(n[1] - 1.0f) < ZIZ_TOLERANCE || std::fabs(n[1] + 1.0f) < ZIZ_TOLERANCE;
    if (flat) {
        // Facing straight up or down no edge climbs: the first edge will do.
        for (const ZIZlistnode* node = polygon->ring; node != nullptr && node->next != nullptr && !found;
             node = node->next) {
            const float* a = ((const ZIZvertex*)node->data)->position;
            const float* b = ((const ZIZvertex*)node->next->data)->position;
            if (!differ(a, b)) continue;
            for (int k = 0; k < 3; k++)
                e[k] = a[k] - b[k];
            found = true;
        }
    } else {
        float best = 0.0f;
        for (const ZIZlistnode* node = polygon->ring; node != nullptr; node = node->next) {
            // The last corner is paired with the first, so the closing edge takes part. For an
            // upright square (0,0), (1,0), (1,1), (0,1) the differences a - b climb by 0, -1, 0
            // and 1, and the closing edge wins with (0,1).
            const ZIZlistnode* following = node->next != nullptr ? node->next : polygon->ring;
            const float* a = ((const ZIZvertex*)node->data)->position;
            const float* b = ((const ZIZvertex*)following->data)->position;
            if (!differ(a, b)) continue;
            float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            float key[3] = {d[0], d[1], d[2]};
            // The climb is judged in the present orientation, but the edge is stored unturned and
            // turned once after the choice.
            if (rotated) ZIZquat_rotatevector(key, q, key);
            // The first usable edge is taken whatever its climb, so best needs no special starting
            // value. On a tie the earlier edge stays.
            if (!found || key[1] > best) {
                best = key[1];
                std::memcpy(e, d, sizeof e);
                found = true;
            }
        }
    }
    // Every edge was too short. Leaving here keeps the identity in out and avoids dividing by a
    // zero length.
    if (!found) return;
    const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    for (float& c : e)
        c /= length;
    if (rotated) ZIZquat_rotatevector(e, q, e);
    float c[3];
    ZIZvector_cross(n, e, c);
    float m[9] = {c[0], c[1], c[2], e[0], e[1], e[2], n[0], n[1], n[2]};
    ZIZmatrix_toquat(m, out);
    // Negating the vector part of a unit quaternion gives the opposite rotation.
    out[0] = -out[0];
    out[1] = -out[1];
    out[2] = -out[2];
}

/* ---- Editing ------------------------------------------------------------ */

void ZIZpoly_removetexture(ZIZpoly* polygon) {
    if (polygon == nullptr || polygon->texture == nullptr || locked(polygon)) return;
    tell_owner(polygon);
    ZIZpolytex* texture = polygon->texture;
    // The polygon lets go of the record before it is freed, so it never points at freed memory.
    polygon->texture = nullptr;
    ZIZpolytex_delete(texture);
}

void ZIZpoly_rotatetexture(ZIZpoly* polygon, float angle) {
    if (!editable(polygon)) return;
    tell_owner(polygon);
    ZIZpolytex* t = polygon->texture;
    const float c = std::cos(angle);
    float s = std::sin(angle);
    const ZIZuniverse* universe = _ZIZuniverse_get();
    // The universe's setting reverses the sense of rotation, which amounts to changing the sign of
    // the sine.
    if (universe != nullptr && universe->rotationsign) s = -s;
    // Turns every coordinate about the middle of the image, (0.5, 0.5), by an angle in radians.
    // With a quarter turn and the sign not reversed, (1, 0.5) has du = 0.5 and dv = 0 and goes to
    // (0.5, 0).
    for (int i = 0; i < t->count; i++) {
        const float du = t->u[i] - 0.5f, dv = t->v[i] - 0.5f;
        t->u[i] = du * c + dv * s + 0.5f;
        t->v[i] = dv * c - du * s + 0.5f;
    }
    // The sum keeps the angle as the caller gave it, without the sign change above.
    t->rotation += angle;
    edited(polygon);
}

void ZIZpoly_scaletexture(ZIZpoly* polygon, float factor) {
    // Tested here as well as in ZIZpoly_stretchtexture, because that call cannot report a refusal
    // and the texture is used after it.
    if (!editable(polygon)) return;
    ZIZpoly_stretchtexture(polygon, factor, factor);
    // Factors multiply up: scaling by 2 and then by 3 records 6. A direct call of
    // ZIZpoly_stretchtexture leaves the recorded scale as it was.
    polygon->texture->scale *= factor;
}

void ZIZpoly_stretchtexture(ZIZpoly* polygon, float ufactor, float vfactor) {
    if (!editable(polygon)) return;
    tell_owner(polygon);
    ZIZpolytex* t = polygon->texture;
    // Guards the division by the count in the averages.
    if (t->count > 0) {
        float cu = 0.0f, cv = 0.0f;
        for (int i = 0; i < t->count; i++) {
            cu += t->u[i];
            cv += t->v[i];
        }
        cu /= (float)t->count;
        cv /= (float)t->count;
        // Stretches about the average of the coordinates, so the middle of the texture stays where
        // it is. With u values 0, 1, 1, 0 and a factor of 2 the average is 0.5 and the values
        // become -0.5, 1.5, 1.5, -0.5. A factor above 1 covers more of the image, so the picture
        // looks smaller on the polygon.
        for (int i = 0; i < t->count; i++) {
            t->u[i] = (t->u[i] - cu) * ufactor + cu;
            t->v[i] = (t->v[i] - cv) * vfactor + cv;
        }
    }
    edited(polygon);
}

void ZIZpoly_shifttexture(ZIZpoly* polygon, const float d[2]) {
    // The image is needed for its size, so an unresolved record cannot be shifted.
    if (!editable(polygon) || d == nullptr || polygon->texture->image == nullptr) return;
    tell_owner(polygon);
    ZIZpolytex* t = polygon->texture;
    const float w = (float)t->image->width, h = (float)t->image->height;
    // d is in texels and the coordinates are in image units: a shift of 16 on an image 64 wide
    // adds 0.25 to u. The totals kept below stay in texels.
    for (int i = 0; i < t->count; i++) {
        t->u[i] += d[0] / w;
        t->v[i] += d[1] / h;
    }
    t->shiftu += d[0];
    t->shiftv += d[1];
    edited(polygon);
}

void ZIZpoly_mirrortexture(ZIZpoly* polygon) {
    if (!editable(polygon)) return;
    tell_owner(polygon);
    ZIZpolytex* t = polygon->texture;
    // Reflects about u = 0.5, so 0.25 becomes 0.75, and mirroring twice restores the coordinates.
    // That is why the record needs only a flag that flips.
    for (int i = 0; i < t->count; i++)
        t->u[i] = 1.0f - t->u[i];
    t->mirror = !t->mirror;
    edited(polygon);
}

bool ZIZpoly_gettextureinfo(ZIZpoly* polygon, ZIZtextureinfo* info) {
    if (polygon == nullptr || info == nullptr || polygon->texture == nullptr ||
        polygon->texture->image == nullptr)
        return false;
    const ZIZpolytex* t = polygon->texture;
    // The name is lent, not copied: it belongs to the image and must not be freed by the caller.
    info->image = t->image->name;
    info->rotation = t->rotation;
    info->scale = t->scale;
    info->shift[0] = t->shiftu;
    info->shift[1] = t->shiftv;
    info->mirror = t->mirror;
    info->shaded = t->shaded;
    info->transparent = t->transparent;
    return true;
}

bool ZIZpoly_setuv(ZIZpoly* polygon, const float* u, const float* v) {
    if (!editable(polygon) || u == nullptr || v == nullptr) return false;
    tell_owner(polygon);
    ZIZpolytex* t = polygon->texture;
    if (t->u != nullptr && t->v != nullptr && t->count > 0) {
        // The caller's arrays must hold count values each, in ring order. The recorded rotation,
        // scale, shifts and mirror flag are not touched.
        std::memcpy(t->u, u, (std::size_t)t->count * sizeof(float));
        std::memcpy(t->v, v, (std::size_t)t->count * sizeof(float));
    }
    ZIZpolytex_changed(polygon);
    return true;
}

bool ZIZpoly_getuv(ZIZpoly* polygon, float* u, float* v) {
    if (polygon == nullptr || polygon->texture == nullptr || u == nullptr || v == nullptr)
        return false;
    const ZIZpolytex* t = polygon->texture;
    // Reading is allowed on a locked polygon too. A record without coordinates still gives true
    // and leaves the caller's arrays as they were.
    if (t->u != nullptr && t->v != nullptr && t->count > 0) {
        std::memcpy(u, t->u, (std::size_t)t->count * sizeof(float));
        std::memcpy(v, t->v, (std::size_t)t->count * sizeof(float));
    }
    return true;
}

bool ZIZpoly_settextureflags(ZIZpoly* polygon, u8 shaded, u8 transparent) {
    if (!editable(polygon)) return false;
    tell_owner(polygon);
    ZIZpolytex* t = polygon->texture;
    // False also means that nothing had to change, so a caller cannot take it for a failure alone.
    if (t->shaded == shaded && t->transparent == transparent) return false;
    if (t->image == nullptr) return false;
    // The filter mode may have changed since the image was loaded.
    ZIZbitmap* image = ZIZbitmap_get(t->image->name);
    if (image == nullptr) return false;
    // The flags are set only once the image has been found, so a failed lookup leaves the record
    // as it was.
    t->shaded = shaded;
    t->transparent = transparent;
    // When the lookup gives a different image the record's one reference moves to it; for the same
    // image the count must stay as it is.
    if (image != t->image) {
        image->refcount++;
        ZIZbitmap_release(t->image);
        t->image = image;
    }
    return true;
}

bool ZIZpoly_gettextureflags(ZIZpoly* polygon, u8* shaded, u8* transparent) {
    if (polygon == nullptr || polygon->texture == nullptr || shaded == nullptr ||
        transparent == nullptr)
        return false;
    *shaded = polygon->texture->shaded;
    *transparent = polygon->texture->transparent;
    return true;
}

/* ---- Helpers ------------------------------------------------------------ */

/* A polygon of an object drawn by its display lists takes no edit. */
static bool locked(const ZIZpoly* polygon) {
    // The polygon must not be null. One without an owner is never locked.
    return polygon->owner != nullptr && polygon->owner->draw != nullptr;
}

/* The guard of the coordinate edits. */
static bool editable(const ZIZpoly* polygon) {
    // The order of the tests matters: locked reads the polygon without checking it.
    return polygon != nullptr && polygon->texture != nullptr && !locked(polygon);
}

static void tell_owner(ZIZpoly* polygon) {
    ZIZobject* owner = polygon->owner;
    if (owner != nullptr) _ZIZobject_changing(owner);
}

/* A finished owner redraws its display lists when marked moved; one that
 * keeps its convex pieces apart rebuilds them by itself. */
static void mark_moved(ZIZpoly* polygon) {
    ZIZobject* owner = polygon->owner;
    if (owner != nullptr && owner->complete && !owner->keepconvex) owner->flags |= ZIZ_OBJ_MOVED;
}

/* The end of every coordinate edit. */
static void edited(ZIZpoly* polygon) {
    mark_moved(polygon);
    _ZIZuniverse_touch();
    ZIZpolytex_changed(polygon);
}

static char* copy_string(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    char* copy = (char*)_ZIZmem_alloc(size);
    std::memcpy(copy, text, size);
    return copy;
}

static float* copy_floats(const float* from, int count) {
    // Both the minimum of one element and the zero fill matter: a null source gives an array of
    // zeros, as _ZIZpolytex_applyimage promises for missing coordinates.
    float* copy = (float*)_ZIZmem_calloc(count > 0 ? (std::size_t)count : 1, sizeof(float));
    if (from != nullptr && count > 0) std::memcpy(copy, from, (std::size_t)count * sizeof(float));
    return copy;
}

/* u and v spread over the image's texels, 0 to size - 1. A polygon whose
 * corners all project to one u (or one v) gets 0 there: it has no extent
 * to spread. */
static void fit_uv(ZIZpolytex* t) {
    // The bounds start inside out, so the first corner sets both the smallest and the largest
    // value.
    float umin = POLYTEX_FIT_START, umax = -POLYTEX_FIT_START;
    float vmin = POLYTEX_FIT_START, vmax = -POLYTEX_FIT_START;
    for (int i = 0; i < t->count; i++) {
        umin = std::fmin(umin, t->u[i]);
        umax = std::fmax(umax, t->u[i]);
        vmin = std::fmin(vmin, t->v[i]);
        vmax = std::fmax(vmax, t->v[i]);
    }
    // The record must already have its image, as the fit reads its size.
    const float w = (float)t->image->width - 1.0f, h = (float)t->image->height - 1.0f;
    for (int i = 0; i < t->count; i++) {
        // Maps the smallest value to 0 and the largest to size - 1. With u from -1 to 3 on an
        // image 64 wide, u = 1 becomes 63 * 2 / 4 = 31.5. The comparison also keeps the division
        // from being by 0.
        t->u[i] = umax > umin ? w * (t->u[i] - umin) / (umax - umin) : 0.0f;
        t->v[i] = vmax > vmin ? h * (t->v[i] - vmin) / (vmax - vmin) : 0.0f;
    }
}

/* Resolves one polygon's named record: the letter gives the flags, the
 * rest of the name the image. A record that gets no image goes, and the
 * polygon is left untextured. */
static void resolve_one(ZIZpoly* polygon) {
    ZIZpolytex* texture = polygon->texture;
    if (texture == nullptr || texture->resolved) return;
    // A private copy, because a successful ZIZpoly_settexture deletes the record that holds the
    // original.
    char* name = copy_string(texture->name != nullptr ? texture->name : "");
    u8 shaded = 0, transparent = 0;
    bool known = true;
    switch (name[0]) {
    case 'V': break;
    case 'S': shaded = 1; break;
    case 'T': transparent = 1; break;
    case 'U': shaded = transparent = 1; break;
    default: known = false; break;
    }
    if (!known)
        ZIZreport_warning("Invalid texture name: %s\n", name);
    else
        (void)ZIZpoly_settexture(polygon, std::strlen(name) > 2 ? name + 2 : "", shaded, transparent);
    // The record is read again from the polygon since it may have been replaced. An image still
    // null means that the letter was unknown, the image was missing or the polygon was locked; in
    // each case the unresolved record goes.
    if (polygon->texture != nullptr && polygon->texture->image == nullptr) {
        ZIZpolytex* unresolved = polygon->texture;
        polygon->texture = nullptr;
        ZIZpolytex_delete(unresolved);
    }
    ZIZfree(name);
}
