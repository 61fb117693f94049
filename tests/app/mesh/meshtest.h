/* Shared by the mesh tool tests: engine objects and mesh records made from
 * small tables of corners, a captured standard output, the Verbose switch
 * and the dialogs the test responder answered. */
#ifndef TESTS_APP_MESH_MESHTEST_H
#define TESTS_APP_MESH_MESHTEST_H

#include "kelmora.h"
#include "model/utils.h"
#include "mesh/zizext.h"

#include "core/object.h"
#include "xvt/xvt.h"
#include "ziz.h"

#include <gtest/gtest.h>

#include "../../stdout_capture.h"
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace meshtest {

using ::StdoutCapture;

using V3 = std::array<float, 3>;

inline void set_verbose(bool on) {
    app_set_verbose(on ? 1 : 0);
}

/* Texts of the dialogs the responder answered, oldest first. */
inline std::vector<std::string> dialogs() {
    std::vector<std::string> out;
    for (int i = 0; i < xvt_responder_record_count(); ++i) out.push_back(xvt_responder_record(i)->text);
    return out;
}

inline bool dialog_shown(const std::string& text) {
    for (const std::string& s : dialogs())
        if (s == text) return true;
    return false;
}

/* The responder answers every dialog; Verbose off; list names from 0. */
class MeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xvt_responder_clear();
        xvt_responder_install();
        set_verbose(false);
        polylist_names_reset();
    }
    void TearDown() override {
        set_verbose(false);
        xvt_responder_clear();
    }
};

/* ---- Engine objects -------------------------------------------------------- */

struct Corner {
    int vertex;      // index into the object's vertex table
    float u = 0, v = 0;
};

struct Face {
    std::vector<int> corners;
    s16 colour = 0xFFF;
    bool both_sides = false;
};

/* Frees an engine object a test made without a universe: no frame pass
 * runs to free a deleted one, so its maker does. */
inline void free_object(ZIZobject* object) {
    _ZIZobject_free(object);
}

/* An engine object (not in the scene) with the given vertices, optional
 * vertex normals (empty for none) and polygons. */
inline ZIZobject* make_object(const std::vector<V3>& positions, const std::vector<V3>& normals,
                              const std::vector<Face>& faces) {
    ZIZobject* object = ZIZobject_begin();
    if (object == nullptr) return nullptr;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        ZIZvertex* v = ZIZvertex_new(positions[i].data());
        if (i < normals.size()) ZIZvertex_setnormal(v, normals[i].data());
        ZIZobject_addvertex(object, v);
    }
    for (const Face& f : faces) {
        ZIZpoly* p = ZIZpoly_begin(object);
        for (int c : f.corners) ZIZpoly_addvertex(p, c);
        if (!ZIZpoly_close(p)) {
            ZIZpoly_discard(p);
            continue;
        }
        ZIZpoly_setcolor12(p, f.colour);
        ZIZpoly_setbothsides(p, f.both_sides);
    }
    if (!ZIZobject_close(object, 0, 0)) return nullptr;
    return object;
}

/* A flat grid of nx by nz unit quadrilaterals in the plane y = 0, facing +y. */
inline ZIZobject* make_grid(int nx, int nz, float step = 1.0f) {
    std::vector<V3> p;
    std::vector<Face> f;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) p.push_back({x * step, 0.0f, z * step});
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const int a = z * (nx + 1) + x;
            f.push_back({{a, a + nx + 1, a + nx + 2, a + 1}});
        }
    return make_object(p, {}, f);
}

/* ---- Mesh records made directly --------------------------------------------- */

/* A polylist with one record per position (normal +y unless given) and one
 * polygon record per face; polygon normals +y unless given. */
inline polylist* make_polylist(const std::vector<V3>& positions, const std::vector<std::vector<int>>& faces,
                               const std::vector<V3>& poly_normals = {}, const std::vector<s32>& colours = {}) {
    auto* pl = (polylist*)wzmalloc(sizeof(polylist), "meshtest", __LINE__);
    pl->vertices = list_create("vertex_list");
    pl->polygons = list_create("poly_list");
    std::vector<vertex_geom*> v;
    for (const V3& p : positions) {
        auto* r = (vertex_geom*)wzmalloc(sizeof(vertex_geom), "meshtest", __LINE__);
        std::memset(r, 0, sizeof *r);
        std::memcpy(r->position, p.data(), sizeof r->position);
        r->has_normal = 1;
        r->normal[1] = 1.0f;
        r->node = list_append(pl->vertices, r);
        v.push_back(r);
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        auto* g = (poly_geom*)wzmalloc(sizeof(poly_geom), "meshtest", __LINE__);
        std::memset(g, 0, sizeof *g);
        g->count = (s32)faces[i].size();
        g->vertices = (vertex_geom**)wzmalloc(sizeof(vertex_geom*) * faces[i].size(), "meshtest", __LINE__);
        for (std::size_t k = 0; k < faces[i].size(); ++k) g->vertices[k] = v[(std::size_t)faces[i][k]];
        if (i < poly_normals.size())
            std::memcpy(g->normal, poly_normals[i].data(), sizeof g->normal);
        else
            g->normal[1] = 1.0f;
        g->texture.colour = i < colours.size() ? colours[i] : 0xFFF;
        g->node = list_append(pl->polygons, g);
    }
    return pl;
}

inline std::vector<poly_geom*> polys_of(const polylist* pl) {
    std::vector<poly_geom*> out;
    for (list_node* n = pl->polygons->first; n != nullptr; n = n->next) out.push_back((poly_geom*)n->data);
    return out;
}

inline std::vector<vertex_geom*> vertices_of(const polylist* pl) {
    std::vector<vertex_geom*> out;
    for (list_node* n = pl->vertices->first; n != nullptr; n = n->next) out.push_back((vertex_geom*)n->data);
    return out;
}

/* The corners of a polygon record as indices into the vertex list. */
inline std::vector<int> corner_indices(const polylist* pl, const poly_geom* g) {
    const std::vector<vertex_geom*> all = vertices_of(pl);
    std::vector<int> out;
    for (s32 k = 0; k < g->count; ++k) {
        int i = 0;
        while (i < (int)all.size() && all[(std::size_t)i] != g->vertices[k]) ++i;
        out.push_back(i < (int)all.size() ? i : -1);
    }
    return out;
}

/* The corners of a polygon record as positions. */
inline std::vector<V3> corner_positions(const poly_geom* g) {
    std::vector<V3> out;
    for (s32 k = 0; k < g->count; ++k)
        out.push_back({g->vertices[k]->position[0], g->vertices[k]->position[1], g->vertices[k]->position[2]});
    return out;
}

/* The same ring read from any starting corner. */
inline bool same_ring(std::vector<V3> a, const std::vector<V3>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t s = 0; s < a.size(); ++s) {
        bool all = true;
        for (std::size_t k = 0; k < a.size() && all; ++k) all = a[(s + k) % a.size()] == b[k];
        if (all) return true;
    }
    return false;
}

} // namespace meshtest

#endif
