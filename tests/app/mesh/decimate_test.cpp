// Decimation: the mesh it builds from the records (edges, faces, spikes,
// flips, collapses, the write-back) and the steps themselves (costs, the
// least-cost choice, the floor, the guards).
#include "meshtest.h"

#include "mesh/decimate.h"

#include <cmath>
#include <map>
#include <random>

using namespace meshtest;

namespace {

class DecimateTest : public MeshTest {
  protected:
    void SetUp() override {
        MeshTest::SetUp();
        decimesh_names_reset();
    }
};

std::vector<mesh_face*> faces_of(const decimation_context* c) {
    std::vector<mesh_face*> out;
    for (list_node* n = c->faces->first; n != nullptr; n = n->next) out.push_back((mesh_face*)n->data);
    return out;
}

std::vector<mesh_edge*> edges_of(const decimation_context* c) {
    std::vector<mesh_edge*> out;
    for (list_node* n = c->edges->first; n != nullptr; n = n->next) out.push_back((mesh_edge*)n->data);
    return out;
}

std::vector<mesh_point*> points_of(const decimation_context* c) {
    std::vector<mesh_point*> out;
    for (list_node* n = c->points->points->first; n != nullptr; n = n->next) out.push_back((mesh_point*)n->data);
    return out;
}

mesh_edge* edge_joining(const decimation_context* c, const mesh_point* a, const mesh_point* b) {
    for (mesh_edge* e : edges_of(c))
        if ((e->first == a && e->second == b) || (e->first == b && e->second == a)) return e;
    return nullptr;
}

// A unit cube wound outwards.
polylist* make_box() {
    return make_polylist({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

// A grid of nx by nz unit quadrilaterals in y = 0 (heights from the
// function when given), wound to face +y.
polylist* make_grid_records(int nx, int nz, float (*height)(int, int) = nullptr) {
    std::vector<V3> p;
    std::vector<std::vector<int>> f;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) p.push_back({(float)x, height ? height(x, z) : 0.0f, (float)z});
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const int a = z * (nx + 1) + x;
            f.push_back({a, a + nx + 1, a + nx + 2, a + 1});
        }
    return make_polylist(p, f);
}

// ---- The mesh -------------------------------------------------------------------

TEST_F(DecimateTest, EdgesAreMadeOncePerPairOfPoints) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {5, 0, 0}, {5, 0, 1}, {6, 0, 0}},
                                 {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}});
    decimation_context* c = decimation_begin(pl);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->points->points->name, "TWpoint_list0");
    EXPECT_STREQ(c->edges->name, "edge_list0");
    EXPECT_STREQ(c->faces->name, "face_list1");
    EXPECT_STREQ(c->fix->name, "fix_list2");
    EXPECT_STREQ(c->eval->name, "eval_list3");
    EXPECT_EQ(c->face_count, 3);
    std::vector<int> counts;
    for (mesh_edge* e : edges_of(c)) counts.push_back(e->face_count);
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1, 1, 1, 1, 1, 1})) << "5 edges for the pair, 3 for the lone one";
    for (mesh_face* f : faces_of(c)) EXPECT_FALSE(face_check(f));
    EXPECT_TRUE(decimation_end(c));
    polylist_free(pl);
}

// A corner repeated in a row is dropped; an out-and-back polygon (a, b, a)
// goes at once with its record and is not counted.
TEST_F(DecimateTest, DegenerateCornersAndSpikesGoAtBuild) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {3, 0, 0}},
                                 {{0, 1, 1, 2, 3}, {3, 4, 3}});
    set_verbose(true);
    StdoutCapture out;
    decimation_context* c = decimation_begin(pl);
    const std::string said = out.take();
    set_verbose(false);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(said.find("info: Attempted to make Degenerate Edge !\n"), std::string::npos);
    EXPECT_NE(said.find("info: Degenerate Edge in Face!\n"), std::string::npos);
    EXPECT_EQ(c->face_count, 1);
    EXPECT_EQ(list_count(pl->polygons), 1);
    EXPECT_EQ(faces_of(c)[0]->polygon->count, 4);
    EXPECT_TRUE(decimation_end(c));
    ASSERT_EQ(polys_of(pl).size(), 1u);
    EXPECT_TRUE(same_ring(corner_positions(polys_of(pl)[0]), {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}));
    EXPECT_EQ(list_count(pl->vertices), 4) << "the spike's own point had no edges left";
    polylist_free(pl);
}

TEST_F(DecimateTest, FlippingAFaceTwiceRestoresIt) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2, 3}});
    decimation_context* c = decimation_begin(pl);
    ASSERT_NE(c, nullptr);
    mesh_face* f = faces_of(c)[0];
    auto snapshot = [f] {
        std::vector<std::pair<mesh_edge*, int>> s;
        for (face_edge* e = f->loop; e != nullptr; e = e->next) s.push_back({e->edge, e->forward});
        return s;
    };
    const auto loop = snapshot();
    const V3 normal = {f->polygon->normal[0], f->polygon->normal[1], f->polygon->normal[2]};
    face_flip(f);
    EXPECT_NE(snapshot(), loop);
    EXPECT_EQ(f->polygon->normal[1], -normal[1]);
    face_flip(f);
    EXPECT_EQ(snapshot(), loop);
    EXPECT_EQ((V3{f->polygon->normal[0], f->polygon->normal[1], f->polygon->normal[2]}), normal);
    EXPECT_TRUE(decimation_end(c));
    polylist_free(pl);
}

// A strip of three triangles under one apex: collapsing the middle base
// edge moves the removed point's edges to the survivor, merges the edge that
// would duplicate one of its edges, and frees the face that shrank to a
// spike.
TEST_F(DecimateTest, CollapseMergesTheEdgeThatWouldBeDoubled) {
    polylist* pl = make_polylist({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1.5f, 0, -1}},
                                 {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}});
    decimation_context* c = decimation_begin(pl);
    ASSERT_NE(c, nullptr);
    const std::vector<mesh_point*> p = points_of(c);
    mesh_edge* bc = edge_joining(c, p[1], p[2]);
    ASSERT_NE(bc, nullptr);
    edge_collapse(c, bc, bc->first == p[1] ? 0 : 1);
    EXPECT_EQ(c->face_count, 2);
    EXPECT_EQ(p[1]->edge_count, 0);
    EXPECT_EQ(edge_joining(c, p[1], p[4]), nullptr);
    mesh_edge* ct = edge_joining(c, p[2], p[4]);
    ASSERT_NE(ct, nullptr);
    EXPECT_EQ(ct->face_count, 2) << "the moved face now uses the kept edge";
    EXPECT_NE(edge_joining(c, p[0], p[2]), nullptr);
    EXPECT_EQ(edges_of(c).size(), 5u);
    for (mesh_face* f : faces_of(c)) EXPECT_FALSE(face_check(f));
    EXPECT_TRUE(decimation_end(c));
    EXPECT_EQ(list_count(pl->vertices), 4) << "the removed point's record leaves the list";
    polylist_free(pl);
}

// Without a step every polygon comes back with its corners (the ring starts
// at the loop's first entry), and a vertex no face uses leaves.
TEST_F(DecimateTest, WriteBackWithoutAStepReproducesEveryPolygon) {
    polylist* pl = make_box();
    const std::vector<V3> extra = {{9, 9, 9}};
    {
        polylist* more = make_polylist(extra, {});
        polylist_append_vertices(pl, more);
        polylist_free(more);
    }
    vertices_of(pl)[2]->normal[0] = 0.001f;  // a normal below the tolerance everywhere
    vertices_of(pl)[2]->normal[1] = 0.0f;
    vertices_of(pl)[2]->normal[2] = -0.003f;
    std::vector<std::vector<V3>> before;
    for (poly_geom* g : polys_of(pl)) before.push_back(corner_positions(g));
    for (int count : {0, -5}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(tolvan6_decimate(pl, count));
        const std::vector<poly_geom*> after = polys_of(pl);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(same_ring(corner_positions(after[i]), before[i]));
    }
    EXPECT_EQ(list_count(pl->vertices), 8);
    const vertex_geom* v = vertices_of(pl)[2];
    EXPECT_EQ(v->has_normal, 1);
    EXPECT_EQ((V3{v->normal[0], v->normal[1], v->normal[2]}), (V3{0, 0, 0}));
    polylist_free(pl);
}

// ---- Costs and steps ----------------------------------------------------------------

struct CostCase {
    const char* what;
    polylist* (*make)();
    float cost;
};

TEST_F(DecimateTest, FaceCostsFollowTheSharpEdges) {
    const CostCase cases[] = {
        {"a face of a box: every edge sharp, nuked over its first edge", make_box, 41.0f},
        {"two unit squares in one plane", [] { return make_grid_records(2, 1); }, 2.6f},
        {"two right triangles sharing their hypotenuse",
         [] { return make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}}); },
         1.1314f},
    };
    for (const CostCase& k : cases) {
        SCOPED_TRACE(k.what);
        polylist* pl = k.make();
        decimation_context* c = decimation_begin(pl);
        ASSERT_NE(c, nullptr);
        for (mesh_face* f : faces_of(c)) EXPECT_NEAR(f->cost, k.cost, 1e-4);
        EXPECT_TRUE(decimation_end(c));
        polylist_free(pl);
    }
}

// The least-cost heap must make exactly the choices of a walk over the face
// list, step after step, on a bumpy mesh where costs change all the time
// and many are equal.
TEST_F(DecimateTest, HeapChoosesAsTheWalkDoesAtEveryStep) {
    polylist* pl = make_grid_records(14, 14, [](int x, int z) {
        static std::mt19937 rng(11);
        std::uniform_int_distribution<int> h(0, 3);
        return (x + z) % 5 == 0 ? 0.0f : 0.1f * (float)h(rng);
    });
    decimation_context* c = decimation_begin(pl);
    ASSERT_NE(c, nullptr);
    int steps = 0;
    while (c->face_count > 20 && steps < 400) {
        mesh_face* scan = face_least_cost_scan(c);
        ASSERT_EQ(face_cheapest(c), scan) << "at step " << steps;
        if (!face_least_cost(c)) break;
        ++steps;
    }
    EXPECT_GT(steps, 100);
    EXPECT_TRUE(decimation_end(c));
    for (poly_geom* g : polys_of(pl)) EXPECT_GE(g->count, 3);
    polylist_free(pl);
}

TEST_F(DecimateTest, AFlatGridMergesWithoutMovingAVertex) {
    polylist* pl = make_grid_records(6, 6);
    std::map<vertex_geom*, V3> where;
    for (vertex_geom* v : vertices_of(pl)) where[v] = {v->position[0], v->position[1], v->position[2]};
    ASSERT_TRUE(tolvan6_decimate(pl, 20));
    EXPECT_EQ(list_count(pl->polygons), 16);
    for (vertex_geom* v : vertices_of(pl)) {
        ASSERT_EQ(where.count(v), 1u);
        EXPECT_EQ((V3{v->position[0], v->position[1], v->position[2]}), where[v]);
    }
    for (poly_geom* g : polys_of(pl)) EXPECT_GE(g->count, 3);
    polylist_free(pl);
}

TEST_F(DecimateTest, NeverGoesBelowFourFacesAndStopsThere) {
    for (polylist* (*make)() : {+[] { return make_grid_records(3, 3); }, +make_box}) {
        polylist* pl = make();
        ASSERT_TRUE(tolvan6_decimate(pl, 1000));
        EXPECT_LE(list_count(pl->polygons), 4);
        for (poly_geom* g : polys_of(pl)) EXPECT_GE(g->count, 3);
        polylist_free(pl);
    }
}

// A neighbour wound the other way is turned before the merge.
TEST_F(DecimateTest, AnOppositelyWoundNeighbourIsFlippedAndMerged) {
    polylist* pl = make_polylist({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}},
                                 {{0, 1, 2, 3}, {5, 4, 2, 3}});
    decimation_context* c = decimation_begin(pl);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(face_least_cost(c));  // one step: the floor of 4 faces is the whole run's
    EXPECT_EQ(c->face_count, 1);
    EXPECT_TRUE(decimation_end(c));
    ASSERT_EQ(polys_of(pl).size(), 1u);
    EXPECT_TRUE(same_ring(corner_positions(polys_of(pl)[0]), {{0, 0, 0}, {0, 0, 1}, {2, 0, 1}, {2, 0, 0}}));
    polylist_free(pl);
}

TEST_F(DecimateTest, VerboseRunTellsEachStage) {
    polylist* pl = make_grid_records(3, 2);
    set_verbose(true);
    StdoutCapture out;
    ASSERT_TRUE(tolvan6_decimate(pl, 1));
    const std::string said = out.take();
    std::size_t at = 0;
    for (const char* line : {"info: Point list made\n", "info: Edges and faces made\n", "info:  Decimate!\n",
                             "info: merging...\n", "info: Edges and faces destroyed\n", "info: Point List Destroyed\n"}) {
        const std::size_t found = said.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in order, in:\n" << said;
        if (found != std::string::npos) at = found;
    }
    polylist_free(pl);
}

// ---- Guards --------------------------------------------------------------------

// Costs that are not numbers are never below the search's start: no face is
// ever taken, and the loop must end instead of repeating forever.
TEST_F(DecimateTest, CostsThatAreNotNumbersEndTheDecimation) {
    const float nan = std::nanf("");
    polylist* pl = make_polylist({{nan, 0, 0}, {0, nan, 1}, {1, 0, nan}, {1, 0, 0}, {nan, nan, nan}, {2, nan, 0}},
                                 {{0, 1, 2, 3}, {3, 2, 4, 5}});
    ASSERT_TRUE(tolvan6_decimate(pl, 1));
    EXPECT_EQ(list_count(pl->polygons), 2);
    polylist_free(pl);
}

// A corner whose record is not in the vertex list refuses the decimation
// before anything changes.
TEST_F(DecimateTest, ACornerOutsideTheVertexListRefusesTheDecimation) {
    polylist* pl = make_grid_records(2, 2);
    polylist* other = make_polylist({{7, 7, 7}}, {});
    polys_of(pl)[3]->vertices[1] = vertices_of(other)[0];
    StdoutCapture out;
    EXPECT_FALSE(tolvan6_decimate(pl, 2));
    EXPECT_EQ(out.take(), "binary search failure in Make_edge_face\n");
    EXPECT_EQ(list_count(pl->polygons), 4);
    for (poly_geom* g : polys_of(pl)) EXPECT_EQ(g->count, 4);
    polylist_free(pl);
    polylist_free(other);
}

// A face missing from an edge it runs along is a broken mesh: the merge
// stops, the decimation answers false and leaves records the caller can
// only free.
TEST_F(DecimateTest, AMissingFaceAtAnEdgeAbortsTheDecimation) {
    polylist* pl = make_grid_records(2, 1);
    decimation_context* c = decimation_begin(pl);
    ASSERT_NE(c, nullptr);
    mesh_face* b = faces_of(c)[1];
    mesh_edge* shared = edge_joining(c, points_of(c)[1], points_of(c)[4]);
    for (face_edge* e = b->loop; e != nullptr; e = e->next)
        if (e->edge != shared) {
            edge_remove_face(e->edge, b);
            break;
        }
    set_verbose(true);
    StdoutCapture out;
    EXPECT_TRUE(face_least_cost(c));
    EXPECT_NE(out.take().find("info: Missing face at edge!\n"), std::string::npos);
    set_verbose(false);
    EXPECT_TRUE(c->aborted);
    EXPECT_FALSE(decimation_end(c));
    for (poly_geom* g : polys_of(pl)) EXPECT_EQ(g->count, 0);
    polylist_free(pl);
}

} // namespace
