/* app/mesh/optimise.cpp: coplanar polygon merging. */
#include "mesh/optimise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#define MODULE "zizext"

/* The engine takes polygons of at most 256 corners; a joined outline must
 * stay below that. */
#define RING_MAX 255

bool polys_mergeable(const poly_geom* newcomer, const poly_geom* kept) {
    if (!vec3_near(newcomer->normal, kept->normal)) return false;
    if (newcomer->texture.colour != kept->texture.colour) return false;
    const char* a = newcomer->texture.image;
    const char* b = kept->texture.image;
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

int poly_shared_vertices(const poly_geom* newcomer, const poly_geom* kept, list* shared) {
    int count = 0;
    for (s32 i = 0; i < newcomer->count; ++i)
        for (s32 j = 0; j < kept->count; ++j) {
            if (!vec3_near(newcomer->vertices[i]->position, kept->vertices[j]->position)) continue;
            auto* s = (shared_vertex*)wzmalloc(sizeof(shared_vertex), MODULE, __LINE__);
            if (s == nullptr) return 0;
            s->vertex = newcomer->vertices[i];
            s->newcomer_index = i;
            s->kept_index = j;
            list_append(shared, s);
            ++count;
            break;
        }
    if (newcomer->count + kept->count - count > RING_MAX) return 0;
    if (count >= newcomer->count || count >= kept->count) {
        app_info("The object has overlapping and coplanar polygons.\n");
        return 0;
    }
    return count;
}

static void unit(const float from[3], const float to[3], float out[3]) {
    const double d[3] = {(double)to[0] - from[0], (double)to[1] - from[1], (double)to[2] - from[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int a = 0; a < 3; ++a) out[a] = (float)(d[a] / len);  // NaN for a zero vector: never near
}

/* The shared record reached at a corner: the one whose index on the polygon
 * being walked is the corner's, or null. The switch goes by the corner's
 * place rather than its record, so a kept corner that is another record at
 * the same position (a seam of normals or texture co-ordinates) still leads
 * over to the newcomer. */
static const shared_vertex* shared_at(list* shared_list, bool on_kept, int k) {
    for (list_node* n = shared_list->first; n != nullptr; n = n->next) {
        const auto* s = (const shared_vertex*)n->data;
        if ((on_kept ? s->kept_index : s->newcomer_index) == k) return s;
    }
    return nullptr;
}

vertex_geom** poly_merge_ring(const poly_geom* kept, const poly_geom* newcomer, int shared, int* length,
                              list* shared_list) {
    int L = newcomer->count + kept->count - shared;
    *length = 0;
    if (L < 3) return nullptr;
    int k = 0;
    while (k < kept->count && shared_at(shared_list, true, k) != nullptr) ++k;
    if (k == kept->count) return nullptr;
    auto** ring = (vertex_geom**)wzmalloc(sizeof(vertex_geom*) * (std::size_t)L, MODULE, __LINE__);
    if (ring == nullptr) return nullptr;
    bool on_kept = true;
    for (int step = 0; step < L; ++step) {
        const poly_geom* g = on_kept ? kept : newcomer;
        ring[step] = g->vertices[k];
        if (const shared_vertex* s = shared_at(shared_list, on_kept, k)) {
            on_kept = !on_kept;
            k = on_kept ? s->kept_index : s->newcomer_index;
        }
        k = (k + 1) % (on_kept ? kept : newcomer)->count;
    }
    // Straight corners go: the corner lies on the line from its predecessor
    // to its successor.
    for (int m = 0; m < L && L >= 3;) {
        const int prev = (m - 1 + L) % L, next = (m + 1 + L) % L;
        float a[3], b[3];
        unit(ring[prev]->position, ring[m]->position, a);
        unit(ring[prev]->position, ring[next]->position, b);
        if (vec3_near(a, b)) {
            std::memmove(ring + m, ring + m + 1, sizeof(vertex_geom*) * (std::size_t)(L - m - 1));
            --L;
        } else {
            ++m;
        }
    }
    // Only an outline that passes each corner once is a polygon: shared
    // corners that do not form one run along a common edge, or a seam the
    // walk did not cross cleanly, give rings that come back to a corner.
    bool simple = L >= 3;
    for (int i = 0; i < L && simple; ++i)
        for (int j = i + 1; j < L && simple; ++j)
            simple = ring[i] != ring[j] && !vec3_near(ring[i]->position, ring[j]->position);
    if (!simple) {
        wzfree(ring);
        return nullptr;
    }
    *length = L;
    return ring;
}

bool poly_ring_is_convex(vertex_geom* const* ring, int n) {
    if (n < 3) return false;
    auto cross_unit = [](const float* o, const float* a, const float* b, float out[3]) {
        const double u[3] = {(double)a[0] - o[0], (double)a[1] - o[1], (double)a[2] - o[2]};
        const double v[3] = {(double)b[0] - o[0], (double)b[1] - o[1], (double)b[2] - o[2]};
        const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int a2 = 0; a2 < 3; ++a2) out[a2] = (float)(c[a2] / len);
    };
    float reference[3];
    cross_unit(ring[0]->position, ring[1]->position, ring[n - 1]->position, reference);
    for (int i = 1; i < n; ++i) {
        float c[3];
        cross_unit(ring[i]->position, ring[(i + 1) % n]->position, ring[i - 1]->position, c);
        if (!vec3_near(c, reference)) return false;
    }
    std::vector<float> points((std::size_t)n * 3);
    for (int i = 0; i < n; ++i) std::memcpy(&points[(std::size_t)i * 3], ring[i]->position, sizeof(float) * 3);
    float normal[3];
    return ZIZpoints_plane(reinterpret_cast<const float(*)[3]>(points.data()), n, normal) != 0;
}

/* Tries to join newcomer into kept; true when kept took the joined outline. */
static bool try_merge(poly_geom* newcomer, poly_geom* kept) {
    if (!polys_mergeable(newcomer, kept)) return false;
    list* shared_list = list_create("vertex_list");
    if (shared_list == nullptr) return false;
    bool merged = false;
    const int shared = poly_shared_vertices(newcomer, kept, shared_list);
    if (shared > 1) {
        int length = 0;
        vertex_geom** ring = poly_merge_ring(kept, newcomer, shared, &length, shared_list);
        if (ring != nullptr && poly_ring_is_convex(ring, length)) {
            poly_corners_free(kept);
            kept->vertices = ring;
            kept->count = length;
            merged = true;
        } else {
            wzfree(ring);
        }
    }
    list_destroy(shared_list, true);
    return merged;
}

namespace {

/* The polygons a pass has kept, filed by their normals so that a newcomer
 * meets only those whose normal is near its own: the only ones that can
 * take it in. Cells are four times the tolerance wide, so a near normal is
 * in the newcomer's cell or the neighbour across the nearer wall on each
 * axis (eight cells to look in); normals too large for the cells
 * are tried with every newcomer. Each kept polygon has its place in the
 * kept list, and the candidates are tried in that order, the order of a
 * walk of the whole list. */
class KeptByNormal {
  public:
    void add(poly_geom* g) {
        const Entry entry{next_++, g};
        std::int64_t key[3], side[3];
        if (!cell_of(g->normal, key, side)) {
            if (finite(g->normal)) wide_.push_back(entry);  // a normal that is not finite is near nothing
            return;
        }
        cells_[Key{key[0], key[1], key[2]}].push_back(entry);
    }

    /* The kept polygons that may take g in, in their kept order. */
    const std::vector<poly_geom*>& candidates(const poly_geom* g) {
        found_.clear();
        std::int64_t key[3], side[3];
        if (cell_of(g->normal, key, side)) {
            for (std::int64_t x : {key[0], side[0]})
                for (std::int64_t y : {key[1], side[1]})
                    for (std::int64_t z : {key[2], side[2]}) {
                        auto it = cells_.find(Key{x, y, z});
                        if (it != cells_.end()) found_.insert(found_.end(), it->second.begin(), it->second.end());
                    }
        }
        if (finite(g->normal)) found_.insert(found_.end(), wide_.begin(), wide_.end());
        std::sort(found_.begin(), found_.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
        polys_.clear();
        for (const Entry& e : found_) polys_.push_back(e.poly);
        return polys_;
    }

  private:
    struct Entry {
        std::uint32_t order;
        poly_geom* poly;
    };
    struct Key {
        std::int64_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            // Neighbouring cells must land in far-apart buckets.
            std::uint64_t h = (std::uint64_t)k.x * 0x9E3779B97F4A7C15ull;
            h ^= (std::uint64_t)k.y * 0xC2B2AE3D27D4EB4Full + (h >> 29);
            h ^= (std::uint64_t)k.z * 0x165667B19E3779F9ull + (h >> 32);
            return (std::size_t)(h ^ (h >> 31));
        }
    };

    static constexpr double CELL = 4.0 * MESH_TOLERANCE;
    static constexpr double LIMIT = 1e6;  // beyond this the cells' numbers would not fit

    static bool finite(const float n[3]) {
        return std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]);
    }
    /* The cell of the normal and, on each axis, the neighbouring cell on
     * the side of the nearer cell wall: a normal near this one lies less
     * than a quarter of a cell away, so in one of those. */
    static bool cell_of(const float n[3], std::int64_t key[3], std::int64_t side[3]) {
        for (int a = 0; a < 3; ++a) {
            if (!(std::fabs(n[a]) <= LIMIT)) return false;
            const double at = (double)n[a] / CELL;
            key[a] = (std::int64_t)std::floor(at);
            side[a] = at - (double)key[a] < 0.5 ? key[a] - 1 : key[a] + 1;
        }
        return true;
    }

    std::uint32_t next_ = 0;
    std::unordered_map<Key, std::vector<Entry>, KeyHash> cells_;
    std::vector<Entry> wide_;
    std::vector<Entry> found_;
    std::vector<poly_geom*> polys_;
};

} // namespace

void zizext_optimise(polylist* pl) {
    if (pl == nullptr || pl->polygons == nullptr) return;
    for (int pass = 1;; ++pass) {
        char name[LIST_NAME_MAX];
        std::snprintf(name, sizeof name, "new_poly_list%i", pass);
        list* kept_list = list_create(name);
        if (kept_list == nullptr) return;
        list* current = pl->polygons;
        bool merged_any = false;
        KeptByNormal kept;
        for (list_node* n = current->first; n != nullptr; n = n->next) {
            auto* p = (poly_geom*)n->data;
            bool absorbed = false;
            for (poly_geom* k : kept.candidates(p))
                if ((absorbed = try_merge(p, k))) break;
            if (absorbed) {
                // The record is gone from every list: its corners now
                // belong to the polygon that took it in.
                poly_record_free(p);
                merged_any = true;
                continue;
            }
            p->node = list_append(kept_list, p);
            kept.add(p);
        }
        list_destroy(current, false);
        pl->polygons = kept_list;
        if (!merged_any) {
            app_info("Optimisation Finished...\n");
            return;
        }
        app_info("Iteration %i  (Optimising...)\n", pass);
    }
}
