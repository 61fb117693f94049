// Mesh records: welding on deconstruction, the round trip through the
// rebuild (textures included), the record edits and the object merge.
#include "../brickimages.h"
#include "meshtest.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

using namespace meshtest;

namespace {

// ---- Textured objects need a universe (the images live in OpenGL) ----------

class TexturedTest : public MeshTest {
  protected:
    void SetUp() override {
        MeshTest::SetUp();
        dir_ = images_.make("kel_mesh_");
        StdoutCapture quiet;  // the engine's banner
        ZIZuniverse_new(0, 0);
    }
    void TearDown() override {
        ZIZuniverse_delete();
        images_.restore();
        MeshTest::TearDown();
    }
    BrickImages images_;
    std::filesystem::path dir_;
};

// Everything a polygon shows, read from the engine.
struct PolyLook {
    std::vector<V3> positions, normals;
    std::vector<bool> has_normal;
    std::vector<float> u, v;
    s16 colour;
    bool both_sides;
    bool textured;
    ZIZtextureinfo info{};
    std::string image;
};

std::vector<PolyLook> look_of(ZIZobject* object) {
    std::vector<PolyLook> out;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p)) {
        PolyLook l;
        const int n = ZIZpoly_numvertices(p);
        for (int k = 0; k < n; ++k) {
            ZIZvertex* v = ZIZpoly_getvertex(p, (s16)k);
            V3 pos, nor;
            ZIZvertex_getposition(v, pos.data());
            l.has_normal.push_back(ZIZvertex_getnormal(v, nor.data()));
            l.positions.push_back(pos);
            l.normals.push_back(nor);
        }
        l.colour = ZIZpoly_getcolor12(p);
        l.both_sides = ZIZpoly_getbothsides(p);
        l.textured = ZIZpoly_gettextureinfo(p, &l.info);
        if (l.textured) {
            l.image = l.info.image;
            l.u.resize((std::size_t)n);
            l.v.resize((std::size_t)n);
            ZIZpoly_getuv(p, l.u.data(), l.v.data());
        }
        out.push_back(l);
    }
    return out;
}

void expect_same_look(const std::vector<PolyLook>& a, const std::vector<PolyLook>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("polygon " + std::to_string(i));
        EXPECT_EQ(a[i].positions, b[i].positions);
        EXPECT_EQ(a[i].normals, b[i].normals);
        EXPECT_EQ(a[i].has_normal, b[i].has_normal);
        EXPECT_EQ(a[i].colour, b[i].colour);
        EXPECT_EQ(a[i].both_sides, b[i].both_sides);
        ASSERT_EQ(a[i].textured, b[i].textured);
        if (!a[i].textured) continue;
        EXPECT_EQ(a[i].image, b[i].image);
        EXPECT_EQ(a[i].u, b[i].u) << "u handed back to the last bit";
        EXPECT_EQ(a[i].v, b[i].v) << "v handed back to the last bit";
        EXPECT_FLOAT_EQ(a[i].info.rotation, b[i].info.rotation);
        EXPECT_FLOAT_EQ(a[i].info.scale, b[i].info.scale);
        EXPECT_FLOAT_EQ(a[i].info.shift[0], b[i].info.shift[0]);
        EXPECT_FLOAT_EQ(a[i].info.shift[1], b[i].info.shift[1]);
        EXPECT_EQ(a[i].info.mirror, b[i].info.mirror);
        EXPECT_EQ(a[i].info.shaded, b[i].info.shaded);
        EXPECT_EQ(a[i].info.transparent, b[i].info.transparent);
    }
}

// Two triangles whose corners 0 of each are one candidate pair for welding:
// the second corner 0 is the first moved by the given differences.
struct WeldCase {
    const char* what;
    V3 position_delta;
    V3 normal_delta;
    bool u_last_bit;  // the second corner's u one bit above the first's
    int records;      // vertex records after deconstruction
};

TEST_F(TexturedTest, WeldJoinsOnlyCornersWithinTheToleranceAndEqualTextureCoordinates) {
    const WeldCase cases[] = {
        {"identical", {0, 0, 0}, {0, 0, 0}, false, 5},
        {"position 0.0039 off", {0.0039f, 0, -0.0039f}, {0, 0, 0}, false, 5},
        {"position 0.004 off", {0.004f, 0, 0}, {0, 0, 0}, false, 6},
        {"normal 0.0039 off", {0, 0, 0}, {0.0039f, 0, 0}, false, 5},
        {"normal 0.004 off", {0, 0, 0}, {0.004f, 0, 0}, false, 6},
        {"u differs in the last bit", {0, 0, 0}, {0, 0, 0}, true, 6},
    };
    for (const WeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const V3 a = {0.5f, 0.25f, 0.0f};
        const V3 b = {a[0] + c.position_delta[0], a[1] + c.position_delta[1], a[2] + c.position_delta[2]};
        const V3 n = {0, 0, 1};
        const V3 m = {n[0] + c.normal_delta[0], n[1] + c.normal_delta[1], n[2] + c.normal_delta[2]};
        ZIZobject* object = make_object({a, {1, 0, 0}, {1, 1, 0}, b, {-1, 1, 0}, {-1, 0, 0}},
                                        {n, n, n, m, n, n}, {{{0, 1, 2}}, {{3, 4, 5}}});
        ASSERT_NE(object, nullptr);
        ZIZpoly* p0 = ZIZobject_getpolys(object);
        ZIZpoly* p1 = ZIZpoly_next(p0);
        ASSERT_TRUE(ZIZpoly_settexture(p0, "brick.tga", 0, 0));
        ASSERT_TRUE(ZIZpoly_settexture(p1, "brick.tga", 0, 0));
        float u0[3] = {0.3f, 0.1f, 0.2f}, v0[3] = {0.7f, 0.4f, 0.5f};
        float u1[3] = {0.3f, 0.6f, 0.8f}, v1[3] = {0.7f, 0.9f, 0.95f};
        if (c.u_last_bit) u1[0] = std::nextafter(u1[0], 1.0f);
        ASSERT_TRUE(ZIZpoly_setuv(p0, u0, v0));
        ASSERT_TRUE(ZIZpoly_setuv(p1, u1, v1));

        polylist* pl = zizext_deconstruct(object);
        ASSERT_NE(pl, nullptr);
        EXPECT_EQ(list_count(pl->vertices), c.records);
        const std::vector<poly_geom*> g = polys_of(pl);
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[0]->vertices[0] == g[1]->vertices[0], c.records == 5);
        polylist_free(pl);
        ZIZobject_delete(object);
    }
}

// The cells of the weld index must find exactly the record a walk of the
// whole list finds: the earliest one in reach, also across cell faces.
TEST_F(MeshTest, WeldIndexFindsTheSameFirstRecordAsAWalkOfTheList) {
    std::mt19937 rng(7);
    // Positions crowd the faces of the index's cells (multiples of 0.032)
    // and lie within and just beyond a tolerance of each other.
    std::uniform_int_distribution<int> cell(-3, 3);
    std::uniform_real_distribution<float> off(-0.005f, 0.005f);
    std::uniform_int_distribution<int> pick(0, 2);
    const V3 normals[3] = {{0, 1, 0}, {0, 0.998f, 0.06f}, {0, 0.9999f, 0.003f}};
    std::vector<V3> positions, vnormals;
    std::vector<Face> faces;
    for (int t = 0; t < 400; ++t) {
        Face f;
        for (int k = 0; k < 3; ++k) {
            // Now and then a corner reuses an engine vertex of an earlier
            // triangle, as neighbouring polygons do.
            if (t > 0 && k == 0 && pick(rng) == 0) {
                f.corners.push_back((int)positions.size() - 2);
                continue;
            }
            positions.push_back({cell(rng) * 0.032f + off(rng), cell(rng) * 0.032f + off(rng), k * 5.0f});
            vnormals.push_back(normals[pick(rng)]);
            f.corners.push_back((int)positions.size() - 1);
        }
        faces.push_back(f);
    }
    ZIZobject* object = make_object(positions, vnormals, faces);
    ASSERT_NE(object, nullptr);
    polylist* pl = zizext_deconstruct(object);
    ASSERT_NE(pl, nullptr);

    // The walk, done here over what the engine reports.
    struct Rec {
        V3 p, n;
    };
    std::vector<Rec> recs;
    std::vector<int> expected;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p))
        for (int k = 0; k < ZIZpoly_numvertices(p); ++k) {
            ZIZvertex* v = ZIZpoly_getvertex(p, (s16)k);
            Rec r{};
            ZIZvertex_getposition(v, r.p.data());
            ZIZvertex_getnormal(v, r.n.data());
            int found = -1;
            for (std::size_t i = 0; i < recs.size() && found < 0; ++i)
                if (vec3_near(recs[i].p.data(), r.p.data()) && vec3_near(recs[i].n.data(), r.n.data()))
                    found = (int)i;
            if (found < 0) {
                recs.push_back(r);
                found = (int)recs.size() - 1;
            }
            expected.push_back(found);
        }
    std::vector<int> got;
    for (poly_geom* g : polys_of(pl))
        for (int i : corner_indices(pl, g)) got.push_back(i);
    EXPECT_EQ(list_count(pl->vertices), (int)recs.size());
    EXPECT_EQ(got, expected);
    EXPECT_LT(recs.size(), positions.size()) << "the fixture must weld some corners";
    polylist_free(pl);
    free_object(object);
}

// The record each corner welds to by the rule itself, walking every earlier
// record: position and normal within the tolerance (an untextured object, so
// u and v are all equal). Indices into the vertex list, corner by corner.
std::vector<int> welds_by_walk(ZIZobject* object, int* records) {
    std::vector<std::array<V3, 2>> recs;
    std::vector<int> out;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p))
        for (int k = 0; k < ZIZpoly_numvertices(p); ++k) {
            ZIZvertex* v = ZIZpoly_getvertex(p, (s16)k);
            std::array<V3, 2> r{};
            ZIZvertex_getposition(v, r[0].data());
            ZIZvertex_getnormal(v, r[1].data());
            int found = -1;
            for (std::size_t i = 0; i < recs.size() && found < 0; ++i)
                if (vec3_near(recs[i][0].data(), r[0].data()) && vec3_near(recs[i][1].data(), r[1].data()))
                    found = (int)i;
            if (found < 0) {
                recs.push_back(r);
                found = (int)recs.size() - 1;
            }
            out.push_back(found);
        }
    *records = (int)recs.size();
    return out;
}

// A corner that matches nothing, not even a copy of itself (a normal that
// is not a number or is infinite), gets a record of its own each time its
// engine vertex comes round again, as the walk gives it; corners far
// outside the range of the index's cells still weld like any other.
TEST_F(MeshTest, CornersThatMatchNothingEachGetTheirOwnRecord) {
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        V3 centre, centre_normal;
        int centre_records;  // records the three uses of the centre make
    };
    const Case cases[] = {
        {"an ordinary centre", {0, 0, 0}, {0, 1, 0}, 1},
        {"a normal that is not a number", {0, 0, 0}, {nan, 1, 0}, 3},
        {"an infinite normal", {0, 0, 0}, {0, inf, 0}, 3},
        {"far beyond the cells", {5e7f, 0, -5e7f}, {0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fan of three triangles round the centre (vertex 0); the rim
        // lies a hundred units out, which floats that far away still tell
        // apart.
        const V3 o = c.centre;
        const V3 up = {0, 1, 0};
        ZIZobject* object = make_object({o,
                                         {o[0] + 100, o[1], o[2]},
                                         {o[0], o[1], o[2] + 100},
                                         {o[0] - 100, o[1], o[2]},
                                         {o[0], o[1], o[2] - 100}},
                                        {c.centre_normal, up, up, up, up},
                                        {{{0, 2, 1}}, {{0, 3, 2}}, {{0, 4, 3}}});
        ASSERT_NE(object, nullptr);
        polylist* pl = zizext_deconstruct(object);
        ASSERT_NE(pl, nullptr);
        int records = 0;
        const std::vector<int> expected = welds_by_walk(object, &records);
        std::vector<int> got;
        for (poly_geom* g : polys_of(pl))
            for (int i : corner_indices(pl, g)) got.push_back(i);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(list_count(pl->vertices), records);
        EXPECT_EQ(records, 4 + c.centre_records);
        polylist_free(pl);
        free_object(object);
    }
}

// Deconstructions one after another, larger and smaller over the same
// ground, each weld exactly as the walk does: nothing of one carries over
// into the next.
TEST_F(MeshTest, DeconstructionsOneAfterAnotherWeldAlike) {
    ZIZobject* large = make_grid(30, 30, 0.5f);
    ZIZobject* small = make_grid(3, 2, 0.5f);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    for (ZIZobject* object : {large, small, large, small}) {
        polylist* pl = zizext_deconstruct(object);
        ASSERT_NE(pl, nullptr);
        int records = 0;
        const std::vector<int> expected = welds_by_walk(object, &records);
        std::vector<int> got;
        for (poly_geom* g : polys_of(pl))
            for (int i : corner_indices(pl, g)) got.push_back(i);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(list_count(pl->vertices), records);
        EXPECT_EQ(records, object == large ? 31 * 31 : 4 * 3);
        polylist_free(pl);
    }
    free_object(large);
    free_object(small);
}

// Deconstruct then rebuild gives back every polygon as it was: corners,
// normals (and their absence), colours, sides, textures with their
// accumulated edits, and the very texture co-ordinates.
TEST_F(TexturedTest, DeconstructThenBuildIsTheIdentity) {
    const V3 up = {0, 1, 0};
    ZIZobject* object =
        make_object({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}, {3, 0.5f, 0.5f}},
                    {up, up, up, up, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},
                    {{{0, 1, 2, 3}, 0xF00, false}, {{3, 2, 4, 5}, 0x0F0, true}, {{5, 4, 6}, 0x00F, false}});
    ASSERT_NE(object, nullptr);
    ZIZpoly* p0 = ZIZobject_getpolys(object);
    ZIZpoly* p1 = ZIZpoly_next(p0);
    ASSERT_TRUE(ZIZpoly_settexture(p0, "brick.tga", 1, 0));
    ZIZpoly_rotatetexture(p0, 0.3f);
    const float shift[2] = {2.0f, -1.0f};
    ZIZpoly_shifttexture(p0, shift);
    ZIZpoly_scaletexture(p0, 1.5f);
    ZIZpoly_mirrortexture(p0);
    ASSERT_TRUE(ZIZpoly_settexture(p1, "brick.tga", 0, 1));
    // Co-ordinates that rounding in a turn of v would change.
    const float u1[4] = {0.1f, 1e-7f, 0.7f, 0.3f}, v1[4] = {1e-9f, 0.2f, 0.999999f, 0.123456789f};
    ASSERT_TRUE(ZIZpoly_setuv(p1, u1, v1));
    const std::vector<PolyLook> before = look_of(object);

    polylist* pl = zizext_deconstruct(object);
    ASSERT_NE(pl, nullptr);
    // An untextured polygon's corners hold u = 0 and v = 0.
    const poly_geom* plain = polys_of(pl)[2];
    EXPECT_EQ(plain->texture.image, nullptr);
    EXPECT_EQ(plain->vertices[2]->u, 0.0f);
    EXPECT_EQ(plain->vertices[2]->v, 0.0f);
    EXPECT_EQ(polys_of(pl)[1]->vertices[3]->v, v1[3]) << "records hold the engine's v";
    ZIZobject* rebuilt = zizext_build(pl);
    ASSERT_NE(rebuilt, nullptr);
    for (poly_geom* g : polys_of(pl)) EXPECT_NE(g->rebuilt, nullptr);
    EXPECT_EQ(polys_of(pl)[0]->rebuilt, ZIZobject_getpolys(rebuilt));
    polylist_free(pl);

    expect_same_look(before, look_of(rebuilt));
    // And again: a second trip changes nothing either.
    polylist* again = zizext_deconstruct(rebuilt);
    ZIZobject* twice = zizext_build(again);
    polylist_free(again);
    ASSERT_NE(twice, nullptr);
    expect_same_look(before, look_of(twice));
    ZIZobject_delete(object);
    ZIZobject_delete(rebuilt);
    ZIZobject_delete(twice);
}

// Two polylists alive at once, each large enough for several blocks of
// records: freeing one and taking another object apart in its memory leaves
// the other's records as they were, and the other's own edits drop records
// made in one go and make single ones, all freed with it.
TEST_F(MeshTest, RecordsOfOnePolylistOutliveTheFreeOfAnotherAndTheirOwnEdits) {
    ZIZobject* first = make_grid(40, 40);
    ZIZobject* second = make_grid(35, 30, 0.5f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    polylist* a = zizext_deconstruct(first);
    polylist* b = zizext_deconstruct(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<std::vector<V3>> rings;
    for (poly_geom* g : polys_of(b)) rings.push_back(corner_positions(g));
    ASSERT_EQ(rings.size(), 35u * 30u);

    polylist_free(a);
    polylist* c = zizext_deconstruct(first);
    ASSERT_NE(c, nullptr);
    std::vector<std::vector<V3>> now;
    for (poly_geom* g : polys_of(b)) now.push_back(corner_positions(g));
    EXPECT_EQ(now, rings);

    // Every other polygon becomes a fan; one more record is dropped by
    // hand, as the decimation drops one.
    std::vector<poly_geom*> polys = polys_of(b);
    for (std::size_t i = 0; i < polys.size(); i += 2) polys[i]->marked = 1;
    polys_triangulate(b);
    std::vector<std::vector<V3>> expected;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const std::vector<V3>& r = rings[i];
        if (i % 2 == 0) {
            expected.push_back({r[0], r[1], r[2]});
            expected.push_back({r[0], r[2], r[3]});
        } else {
            expected.push_back(r);
        }
    }
    poly_geom* last = (poly_geom*)b->polygons->last->data;
    ASSERT_TRUE(list_remove(b->polygons, last->node, false));
    poly_record_free(last);
    expected.pop_back();
    now.clear();
    for (poly_geom* g : polys_of(b)) now.push_back(corner_positions(g));
    EXPECT_EQ(now, expected);

    ZIZobject* rebuilt = zizext_build(b);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(ZIZobject_numpolys(rebuilt), (s32)expected.size());
    ZIZobject* again = zizext_build(c);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ZIZobject_numpolys(again), 40 * 40);
    polylist_free(b);
    polylist_free(c);
    free_object(rebuilt);
    free_object(again);
    free_object(first);
    free_object(second);
}

// A flat grid of nx by nz cells of side 1, each holding an octagon of its
// own (no corner shared), wound as make_grid winds its quadrilaterals: twice
// the corners a quadrilateral grid has for its polygons.
ZIZobject* make_octagon_grid(int nx, int nz) {
    std::vector<V3> p;
    std::vector<Face> f;
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            Face face;
            for (int k = 0; k < 8; ++k) {
                const double turn = -k * 3.14159265358979 / 4;
                face.corners.push_back((int)p.size());
                p.push_back({x + 0.5f + 0.45f * (float)std::cos(turn), 0.0f, z + 0.5f + 0.45f * (float)std::sin(turn)});
            }
            f.push_back(face);
        }
    return make_object(p, {}, f);
}

// Each polygon record's corners as positions, in list order.
std::vector<std::vector<V3>> rings_of(const polylist* pl) {
    std::vector<std::vector<V3>> out;
    for (poly_geom* g : polys_of(pl)) out.push_back(corner_positions(g));
    return out;
}

// The records hold the object as the engine has it: one polygon record for
// each polygon in order, its corners the engine's, and (the object's
// vertices lying far apart) one vertex record for each engine vertex in
// order of first use.
void expect_records_of(const polylist* pl, ZIZobject* object) {
    const std::vector<poly_geom*> polys = polys_of(pl);
    const std::vector<vertex_geom*> records = vertices_of(pl);
    std::map<ZIZvertex*, const vertex_geom*> record_of;
    std::size_t i = 0, wrong_corners = 0;
    for (ZIZpoly* p = ZIZobject_getpolys(object); p != nullptr; p = ZIZpoly_next(p), ++i) {
        ASSERT_LT(i, polys.size());
        const poly_geom* g = polys[i];
        EXPECT_EQ(g->source, p);
        ASSERT_EQ(g->count, ZIZpoly_numvertices(p));
        for (int k = 0; k < g->count; ++k) {
            ZIZvertex* v = ZIZpoly_getvertex(p, (s16)k);
            auto found = record_of.find(v);
            if (found == record_of.end()) {
                ASSERT_LT(record_of.size(), records.size());
                found = record_of.emplace(v, records[record_of.size()]).first;
            }
            V3 at;
            ZIZvertex_getposition(v, at.data());
            const vertex_geom* r = g->vertices[k];
            if (r != found->second || V3{r->position[0], r->position[1], r->position[2]} != at) ++wrong_corners;
        }
    }
    EXPECT_EQ(i, polys.size());
    EXPECT_EQ(record_of.size(), records.size());
    EXPECT_EQ(wrong_corners, 0u);
}

// Large objects whose records fill many blocks, one with twice the corners
// a grid of quadrilaterals has (its corner arrays outgrow the room sized for
// them), and a small one, all alive at once: each one's records stay whole
// through another's free and through their own edits (a triangulation
// dropping corner arrays and records made in one go, a record dropped by
// hand), and each rebuilds.
TEST_F(MeshTest, LargePolylistsKeepTheirRecordsThroughEditsAndOtherFrees) {
    struct Case {
        const char* what;
        ZIZobject* (*make)();
        int polygons, corners;
    };
    const Case cases[] = {
        {"quadrilaterals", [] { return make_grid(120, 110); }, 120 * 110, 4},
        {"octagons", [] { return make_octagon_grid(90, 80); }, 90 * 80, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZIZobject* big = c.make();
        ZIZobject* other = make_grid(130, 100, 0.5f);
        ZIZobject* small = make_grid(6, 5);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(small, nullptr);
        polylist* a = zizext_deconstruct(big);
        polylist* b = zizext_deconstruct(small);
        polylist* o = zizext_deconstruct(other);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(list_count(a->polygons), c.polygons);
        expect_records_of(a, big);
        expect_records_of(o, other);
        const std::vector<std::vector<V3>> small_rings = rings_of(b);

        polylist_free(o);
        o = zizext_deconstruct(other);  // in the memory the first one left
        ASSERT_NE(o, nullptr);
        expect_records_of(a, big);
        EXPECT_EQ(rings_of(b), small_rings);

        const std::vector<std::vector<V3>> rings = rings_of(a);
        std::vector<poly_geom*> polys = polys_of(a);
        for (std::size_t i = 0; i < polys.size(); i += 2) polys[i]->marked = 1;
        polys_triangulate(a);
        std::vector<std::vector<V3>> expected;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const std::vector<V3>& r = rings[i];
            if (i % 2 != 0) {
                expected.push_back(r);
                continue;
            }
            for (std::size_t k = 1; k + 1 < r.size(); ++k) expected.push_back({r[0], r[k], r[k + 1]});
        }
        // The first polygon after the triangulation was made by it; the
        // second was moved whole, its corner array one of the first blocks.
        ASSERT_EQ(rings[0].size(), (std::size_t)c.corners);
        const std::size_t fan = rings[0].size() - 2;
        poly_geom* moved = polys_of(a)[fan];
        ASSERT_EQ(corner_positions(moved), rings[1]);
        ASSERT_TRUE(list_remove(a->polygons, moved->node, false));
        poly_record_free(moved);
        expected.erase(expected.begin() + (long)fan);
        EXPECT_EQ(rings_of(a), expected);

        ZIZobject* rebuilt = zizext_build(a);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(ZIZobject_numpolys(rebuilt), (s32)expected.size());
        ZIZobject* again = zizext_build(o);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(ZIZobject_numpolys(again), 130 * 100);
        polylist_free(a);
        expect_records_of(o, other);
        EXPECT_EQ(rings_of(b), small_rings);
        polylist_free(o);
        polylist_free(b);
        free_object(rebuilt);
        free_object(again);
        free_object(big);
        free_object(other);
        free_object(small);
    }
}

TEST_F(MeshTest, ListNamesCountOnFromOneCounterVertexListFirst) {
    ZIZobject* object = make_grid(1, 1);
    ASSERT_NE(object, nullptr);
    polylist* a = zizext_deconstruct(object);
    polylist* b = zizext_deconstruct(object);
    EXPECT_STREQ(a->vertices->name, "vertex_list0");
    EXPECT_STREQ(a->polygons->name, "poly_list1");
    EXPECT_STREQ(b->vertices->name, "vertex_list2");
    EXPECT_STREQ(b->polygons->name, "poly_list3");
    polylist_free(a);
    polylist_free(b);
    free_object(object);
}

// A corner whose record is not in the vertex list refuses the rebuild with
// the internal error; nothing is built and the next build can begin.
TEST_F(MeshTest, CornerOutsideTheVertexListRefusesTheBuild) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    polylist* other = make_polylist({{5, 5, 5}}, {});
    polys_of(pl)[1]->vertices[2] = vertices_of(other)[0];
    EXPECT_EQ(zizext_build(pl), nullptr);
    EXPECT_TRUE(dialog_shown("no vertex_geometry match found!\n(ie: a polygon referencing a vertex "
                             "which doesn't exists)\n"));
    EXPECT_EQ(vertex_index(pl->vertices, vertices_of(other)[0]), -1);
    EXPECT_EQ(vertex_index(pl->vertices, vertices_of(pl)[3]), 3);
    polys_of(pl)[1]->vertices[2] = vertices_of(pl)[3];
    ZIZobject* object = zizext_build(pl);
    EXPECT_NE(object, nullptr) << "the refused build left no build open";
    free_object(object);
    polylist_free(pl);
    polylist_free(other);
}

TEST_F(MeshTest, TriangulationMakesFansOfMarkedPolygonsOnly) {
    // A pentagon (a..e), a square left unmarked and a marked triangle.
    polylist* pl = make_polylist({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {1, 0, 2}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0},
                                  {6, 0, 1}},
                                 {{0, 1, 2, 3, 4}, {5, 6, 7, 0}, {5, 6, 7}}, {{0, 1, 0}, {0, 1, 0}, {0, -1, 0}});
    std::vector<poly_geom*> before = polys_of(pl);
    before[0]->marked = 1;
    before[2]->marked = 1;
    before[0]->texture.colour = 0x123;
    before[0]->both_sides = 1;
    before[1]->source = (ZIZpoly*)0x1;  // must not survive the copy
    polys_triangulate(pl);
    EXPECT_STREQ(pl->polygons->name, "temp_poly_list");
    const std::vector<poly_geom*> after = polys_of(pl);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(corner_indices(pl, after[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(corner_indices(pl, after[1]), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(corner_indices(pl, after[2]), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(corner_indices(pl, after[3]), (std::vector<int>{5, 6, 7, 0}));
    EXPECT_EQ(corner_indices(pl, after[4]), (std::vector<int>{5, 6, 7}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after[(std::size_t)i]->texture.colour, 0x123);
        EXPECT_EQ(after[(std::size_t)i]->both_sides, 1);
    }
    EXPECT_EQ(after[4]->normal[1], -1.0f);
    for (poly_geom* g : after) EXPECT_EQ(g->source, nullptr);
    polylist_free(pl);
}

TEST_F(MeshTest, FlipReversesCornersAndKeepsTheStoredNormal) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2, 3}, {0, 1, 2}},
                                 {{0, 1, 0}, {0, 1, 0}});
    polys_of(pl)[0]->marked = 1;
    polys_flip(pl, true);
    EXPECT_EQ(corner_indices(pl, polys_of(pl)[0]), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(corner_indices(pl, polys_of(pl)[1]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(polys_of(pl)[0]->normal[1], 1.0f);
    polys_flip(pl, false);
    EXPECT_EQ(corner_indices(pl, polys_of(pl)[0]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(corner_indices(pl, polys_of(pl)[1]), (std::vector<int>{2, 1, 0}));
    polylist_free(pl);
}

// Flat shading clears the shared records (so unpicked neighbours lose the
// normal too); smooth shading of normals that cancel keeps the old normal.
TEST_F(MeshTest, ShadingActsOnSharedRecordsAndNeverMakesANaN) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 1}, {0, 2, 3}},
                                 {{0, 1, 0}, {0, -1, 0}, {0, 1, 0}});
    const std::vector<vertex_geom*> v = vertices_of(pl);
    for (vertex_geom* r : v) r->normal[0] = 0.5f;  // an old normal to keep or replace
    for (poly_geom* g : polys_of(pl)) g->marked = 1;
    normals_compute(pl);
    EXPECT_EQ(v[1]->summed[0], 0.0f);  // only the two opposite polygons meet here
    EXPECT_EQ(v[1]->summed[1], 0.0f);
    EXPECT_EQ(v[3]->summed[1], 1.0f);
    polys_apply_normals(pl);
    EXPECT_EQ(v[1]->normal[0], 0.5f) << "a zero sum keeps the old normal";
    EXPECT_EQ(v[1]->normal[1], 1.0f);
    EXPECT_EQ(v[3]->normal[0], 0.0f);
    for (vertex_geom* r : v)
        for (float c : r->normal) EXPECT_FALSE(std::isnan(c));

    for (poly_geom* g : polys_of(pl)) g->marked = 0;
    polys_of(pl)[2]->marked = 1;
    polys_clear_normals(pl);
    EXPECT_EQ(v[0]->has_normal, 0);
    EXPECT_EQ(v[1]->has_normal, 1);
    EXPECT_EQ(v[2]->has_normal, 0) << "shared with the unpicked polygons";
    polylist_free(pl);
}

// Two objects that touch at one point: the second's polygons use the first's
// record there (with its normal), and everything arrives last to first.
TEST_F(MeshTest, MergeOfTouchingObjectsSharesTheFirstObjectsRecord) {
    polylist* dst = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2, 3}});
    polylist* src = make_polylist({{1.001f, 0, 0}, {2, 0, 0}, {2, 0, -1}, {3, 0, 0}, {3, 0, -1}},
                                  {{0, 1, 2}, {1, 3, 4, 2}});
    vertices_of(src)[0]->normal[0] = 1.0f;  // differs from dst's record there
    polys_of(src)[1]->texture.colour = 0x0F0;
    polylist_append_vertices(dst, src);
    ASSERT_TRUE(polylist_append_polys(dst, src));
    const std::vector<vertex_geom*> v = vertices_of(dst);
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[4]->position[0], 3.0f) << "src's last vertex arrives first";
    EXPECT_EQ(v[8]->position[0], 1.001f);
    const std::vector<poly_geom*> g = polys_of(dst);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1]->texture.colour, 0x0F0) << "src's last polygon arrives first";
    EXPECT_EQ(corner_indices(dst, g[2])[0], 3) << "the touching corner takes dst's record";
    EXPECT_EQ(g[2]->vertices[0]->normal[0], 0.0f);
    EXPECT_EQ(corner_indices(dst, g[1]), (std::vector<int>{7, 5, 4, 6}));
    polylist_free(dst);
    polylist_free(src);
}

TEST_F(MeshTest, HalfTurnAboutXNegatesYAndZ) {
    float v[3] = {1.0f, 2.0f, -3.0f};
    vector_half_turn_x(v);
    EXPECT_NEAR(v[0], 1.0f, 1e-5);
    EXPECT_NEAR(v[1], -2.0f, 1e-5);
    EXPECT_NEAR(v[2], 3.0f, 1e-5);
}

} // namespace
