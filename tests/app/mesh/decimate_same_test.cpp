// The decimation and the coplanar merging against their earlier selves (kept
// in decimate_reference.cpp): on many seeded random meshes (grids bent out
// of their plane, polygons of three to eight corners, holes, seams, spikes,
// repeated corners, zero-length edges, collinear corners, tangles of shared
// edges) and several removal counts, both must leave the same records:
// the same answer, the same vertex records in the same order with the same
// bits, and the same polygons with the same corners in the same order.
#include "meshtest.h"

#include "decimate_reference.h"
#include "mesh/decimate.h"
#include "mesh/optimise.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

using namespace meshtest;

namespace {

/* A mesh description both sides are built from. */
struct Shape {
    std::vector<V3> positions;
    std::vector<std::vector<int>> faces;
    std::vector<V3> normals;  // one per face
    std::vector<s32> colours; // one per face
};

/* Draws from a seeded generator, with the mapping to numbers written here so
 * that every library draws the same meshes. */
class Draw {
  public:
    explicit Draw(unsigned seed) : rng_(seed) {}
    double unit() { return (double)(rng_() >> 8) / (double)(1u << 24); }  // [0, 1)
    int below(int n) { return n <= 0 ? 0 : (int)(rng_() % (unsigned)n); }
    bool chance(double p) { return unit() < p; }

  private:
    std::mt19937 rng_;
};

V3 newell(const Shape& s, const std::vector<int>& f) {
    double n[3] = {0, 0, 0};
    for (std::size_t k = 0; k < f.size(); ++k) {
        const V3& a = s.positions[(std::size_t)f[k]];
        const V3& b = s.positions[(std::size_t)f[(k + 1) % f.size()]];
        n[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
        n[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
        n[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
    }
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(l > 0)) return {0, 1, 0};
    return {(float)(n[0] / l), (float)(n[1] / l), (float)(n[2] / l)};
}

void finish(Shape& s, Draw& d, int palette) {
    s.normals.clear();
    s.colours.clear();
    for (const auto& f : s.faces) {
        s.normals.push_back(newell(s, f));
        s.colours.push_back(palette > 1 ? 0x100 * d.below(palette) + 0xFF : 0xFFF);
    }
}

/* A height field of nx by nz cells; each cell a quadrilateral, two
 * triangles, or (with its right-hand neighbour) one hexagon; some cells
 * left out as holes. Heights from flat (steps of a terrace, so the merging
 * finds coplanar runs) to rough. */
Shape grid(Draw& d, int nx, int nz, double rough, double holes, bool terraces) {
    Shape s;
    for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x) {
            double y = std::sin(x * 0.7) * std::cos(z * 0.45) * 2.0 + rough * (d.unit() - 0.5);
            if (terraces) y = std::floor(y);
            s.positions.push_back({(float)x, (float)y, (float)z});
        }
    auto at = [nx](int x, int z) { return z * (nx + 1) + x; };
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            if (d.chance(holes)) continue;
            const int a = at(x, z), b = at(x, z + 1), c = at(x + 1, z + 1), e = at(x + 1, z);
            const int kind = d.below(4);
            if (kind == 0 && x + 1 < nx) {
                s.faces.push_back({a, b, c, at(x + 2, z + 1), at(x + 2, z), e});
                ++x;
            } else if (kind == 1) {
                s.faces.push_back({a, b, c});
                s.faces.push_back({a, c, e});
            } else {
                s.faces.push_back({a, b, c, e});
            }
        }
    return s;
}

/* A closed ring of latitude bands with fans at the poles: polygons of
 * three and four corners, every edge shared. */
Shape ball(Draw& d, int bands, int around, double rough) {
    Shape s;
    s.positions.push_back({0, 1, 0});
    for (int b = 1; b < bands; ++b)
        for (int a = 0; a < around; ++a) {
            const double t = 3.14159265 * b / bands, p = 6.2831853 * a / around;
            const double r = 1.0 + rough * (d.unit() - 0.5);
            s.positions.push_back({(float)(r * std::sin(t) * std::cos(p)), (float)(r * std::cos(t)),
                                   (float)(r * std::sin(t) * std::sin(p))});
        }
    s.positions.push_back({0, -1, 0});
    const int south = (int)s.positions.size() - 1;
    auto at = [around](int b, int a) { return 1 + (b - 1) * around + (a % around); };
    for (int a = 0; a < around; ++a) s.faces.push_back({0, at(1, a + 1), at(1, a)});
    for (int b = 1; b + 1 < bands; ++b)
        for (int a = 0; a < around; ++a) s.faces.push_back({at(b, a), at(b, a + 1), at(b + 1, a + 1), at(b + 1, a)});
    for (int a = 0; a < around; ++a) s.faces.push_back({south, at(bands - 1, a), at(bands - 1, a + 1)});
    return s;
}

/* Random polygons of three to eight corners among few points: edges shared
 * by three faces and more, faces wound both ways, corners repeated. */
Shape tangle(Draw& d, int points, int faces) {
    Shape s;
    for (int i = 0; i < points; ++i)
        s.positions.push_back({(float)(d.unit() * 4), (float)(d.unit() * 4), (float)(d.unit() * 4)});
    for (int i = 0; i < faces; ++i) {
        std::vector<int> f;
        const int n = 3 + d.below(6);
        for (int k = 0; k < n; ++k) f.push_back(d.below(points));
        s.faces.push_back(f);
    }
    return s;
}

/* The degenerate bits, sprinkled over a shape: a second record at a
 * corner's position (a seam), a corner repeated in a row, an out-and-back
 * spike, a corner moved onto its neighbour (a zero-length edge), a corner
 * moved onto the line of its neighbours, and polygons of one and two
 * corners. */
void spoil(Shape& s, Draw& d, double rate) {
    const std::size_t faces = s.faces.size();
    for (std::size_t i = 0; i < faces; ++i) {
        if (!d.chance(rate)) continue;
        std::vector<int>& f = s.faces[i];
        const std::size_t k = (std::size_t)d.below((int)f.size());
        switch (d.below(7)) {
        case 0:
            s.positions.push_back(s.positions[(std::size_t)f[k]]);
            f[k] = (int)s.positions.size() - 1;
            break;
        case 1: f.insert(f.begin() + (long)k, f[k]); break;
        case 2: f.insert(f.begin() + (long)k + 1, {d.below((int)s.positions.size()), f[k]}); break;
        case 3: s.positions[(std::size_t)f[k]] = s.positions[(std::size_t)f[(k + 1) % f.size()]]; break;
        case 4: {
            const V3& a = s.positions[(std::size_t)f[(k + f.size() - 1) % f.size()]];
            const V3& b = s.positions[(std::size_t)f[(k + 1) % f.size()]];
            s.positions[(std::size_t)f[k]] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
            break;
        }
        case 5: s.faces.push_back({f[0]}); break;
        default: s.faces.push_back({f[0], f[(k + 1) % f.size()]}); break;
        }
    }
}

polylist* records_of(const Shape& s) {
    return make_polylist(s.positions, s.faces, s.normals, s.colours);
}

/* Everything the records say, bit for bit, as text: the vertex records in
 * order, then each polygon's corners (as places in the vertex list), its
 * normal and colour. */
std::string dump(const polylist* pl) {
    std::ostringstream out;
    auto bits = [&out](const float* v, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint32_t b;
            std::memcpy(&b, &v[i], sizeof b);
            out << ' ' << std::hex << b << std::dec;
        }
    };
    std::vector<vertex_geom*> all = vertices_of(pl);
    for (const vertex_geom* r : all) {
        out << 'v';
        bits(r->position, 3);
        out << ' ' << (int)r->has_normal;
        bits(r->normal, 3);
        out << '\n';
    }
    for (const poly_geom* g : polys_of(pl)) {
        out << 'f';
        for (int i : corner_indices(pl, g)) out << ' ' << i;
        out << " |";
        bits(g->normal, 3);
        out << ' ' << g->texture.colour << '\n';
    }
    return out.str();
}

struct Case {
    std::string name;
    Shape shape;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Draw d(seed);
        const bool terraces = seed % 3 != 1;
        Shape g = grid(d, 6 + d.below(10), 4 + d.below(10), seed % 2 ? 0.4 : 0.02, seed > 3 ? 0.1 : 0.0, terraces);
        finish(g, d, seed % 2 ? 1 : 3);
        out.push_back({"grid" + std::to_string(seed), g});
        Shape spoiled = g;
        spoil(spoiled, d, 0.15);
        finish(spoiled, d, 1);
        out.push_back({"spoiled_grid" + std::to_string(seed), spoiled});
        // Stored normals a little off, within the tolerance: polygons of
        // one plane still merge, though their normals differ on every axis.
        Shape jittered = grid(d, 8 + d.below(6), 6 + d.below(6), 0.0, 0.0, true);
        finish(jittered, d, 1);
        for (V3& n : jittered.normals)
            for (float& x : n) x += (float)((d.unit() - 0.5) * 0.007);
        out.push_back({"jittered_terraces" + std::to_string(seed), jittered});
        Shape b = ball(d, 4 + d.below(6), 5 + d.below(8), seed % 2 ? 0.3 : 0.0);
        finish(b, d, 1);
        out.push_back({"ball" + std::to_string(seed), b});
        Shape t = tangle(d, 8 + d.below(20), 10 + d.below(30));
        finish(t, d, 1);
        out.push_back({"tangle" + std::to_string(seed), t});
    }
    return out;
}

class DecimateSameTest : public MeshTest {
  protected:
    void SetUp() override {
        MeshTest::SetUp();
        decimesh_names_reset();
    }
};

// The removal counts from none to more than there is, and the odd ones.
std::vector<int> counts_for(std::size_t faces) {
    const int n = (int)faces;
    return {0, -3, 1, n / 4, n / 2, n - 5, n, 1 << 30};
}

TEST_F(DecimateSameTest, DecimationLeavesTheSameRecordsAsBefore) {
    int compared = 0, changed = 0;
    for (const Case& c : cases())
        for (int count : counts_for(c.shape.faces.size())) {
            SCOPED_TRACE(c.name + " removing " + std::to_string(count));
            polylist* before = records_of(c.shape);
            polylist* now = records_of(c.shape);
            const std::string input = dump(now);
            const bool ok_before = decimate_reference::tolvan6_decimate(before, count);
            const bool ok_now = tolvan6_decimate(now, count);
            EXPECT_EQ(ok_now, ok_before);
            const std::string result = dump(now);
            EXPECT_EQ(result, dump(before));
            ++compared;
            if (result != input) ++changed;
            polylist_free(before);
            polylist_free(now);
        }
    // The cases must exercise the decimation, not compare untouched meshes.
    EXPECT_GT(changed, compared / 2);
}

// What a designer does next to a decimated object: the coplanar merging,
// on raw meshes (terraces merge in runs) and on decimated ones.
TEST_F(DecimateSameTest, MergingLeavesTheSameRecordsAsBefore) {
    int compared = 0, changed = 0;
    for (const Case& c : cases())
        for (int count : {0, (int)c.shape.faces.size() / 2}) {
            SCOPED_TRACE(c.name + " after removing " + std::to_string(count));
            polylist* before = records_of(c.shape);
            polylist* now = records_of(c.shape);
            if (count > 0) {
                decimate_reference::tolvan6_decimate(before, count);
                decimate_reference::tolvan6_decimate(now, count);
            }
            const std::string input = dump(now);
            optimise_reference::zizext_optimise(before);
            zizext_optimise(now);
            const std::string result = dump(now);
            EXPECT_EQ(result, dump(before));
            ++compared;
            if (result != input) ++changed;
            polylist_free(before);
            polylist_free(now);
        }
    EXPECT_GT(changed, compared / 5);
}

} // namespace
