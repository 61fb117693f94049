/* tests/app/mesh/decimate_reference.cpp: the decimation and the coplanar
 * merging as they stood before their inner loops stopped allocating and
 * re-costing needlessly, kept word for word under their own namespaces (and
 * with their own copies of the mesh structures) so that the randomised
 * comparison can run both on the same records. Built into the test program
 * only; nothing else may call it.
 */
#include "decimate_reference.h"

#include "mesh/meshprogress.h"
#include "mesh/zizext.h"
#include "ziz.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace decimate_reference {

// ==== mesh/decimesh.h ====
/* app/mesh/decimesh.h: the decimation mesh: the topology the decimator
 * works on, built from a polylist: a point per vertex record, an edge per
 * pair of points that polygons run between, a face per polygon with its
 * loop of edges, and the references between them. The operations keep it
 * consistent while the decimator collapses edges and merges or frees faces;
 * the write-back turns the surviving faces into polygon records again.
 *
 * Points are per vertex record, not per position: two records at one
 * position (a seam of normals or texture co-ordinates) are two points and
 * the mesh is open along the seam.
 *
 * Freed edges and faces keep their memory until the mesh is torn down (their
 * list node is null from the moment they are freed), so a reference that
 * outlives them finds a dead record instead of freed memory.
 */



struct mesh_edge;
struct mesh_face;
struct decimation_context;

struct point_edge {
    mesh_edge* edge;
    u8 first; /* 1: the point is the edge's first point */
    point_edge* next;
};

struct mesh_point {
    list_node* node;
    vertex_geom* vertex;
    point_edge* edges; /* in order of creation */
    int edge_count;
};

struct edge_face {
    mesh_face* face;
    edge_face* next;
};

struct mesh_edge {
    list_node* node; /* null once freed */
    mesh_point* first;
    mesh_point* second;
    edge_face* faces;
    int face_count;
};

struct face_edge {
    mesh_edge* edge;
    face_edge* next;
    u8 forward; /* 1: the face runs from the edge's first point to its second */
};

#define FACE_SWEEP 0x4u

struct mesh_face {
    list_node* node;     /* null once freed */
    poly_geom* polygon;  /* count = loop entries; normal = face normal */
    face_edge* loop;
    float area;
    float cost;
    list_node* fix_node;
    list_node* eval_node;
    u32 flags;
    u32 order;      /* place in the face list as built (faces are only removed) */
    s32 heap_index; /* place in the least-cost heap, -1 when not there */
};

struct point_set {
    list* points;
    int count;
    mesh_point** sorted; /* by vertex record address, only while building */
};

typedef bool (*face_fix_fn)(decimation_context* c, mesh_face* face);
typedef void (*face_cost_fn)(decimation_context* c, mesh_face* face);

struct decimation_context {
    list* vertices;
    list* polygons;
    point_set* points;
    list* edges;
    list* faces;
    list* fix;
    list* eval;
    int face_count;    /* live faces */
    bool aborted;      /* the topology was found broken: the result is void */
    face_fix_fn fix_fn;   /* the decimator's repair of a queued face */
    face_cost_fn cost_fn; /* the decimator's costing of a queued face */
    /* Faces of least cost first, ties by list order: the same choice as a
     * walk of the face list that keeps the first strictly cheaper face. */
    std::vector<mesh_face*> heap;
    std::vector<mesh_edge*> dead_edges;
    std::vector<mesh_face*> dead_faces;
};

/* Faces whose cost is not below this are never chosen. */
#define COST_NONE 1e26f

/* ---- Build and teardown ---------------------------------------------------- */

/* The list names "edge_list%d" .. "eval_list%d" and "TWpoint_list%d" count
 * from 0 again (for tests). */
void decimesh_names_reset();
/* One point per vertex record; clears has_normal of records whose normal is
 * below the tolerance on every axis. */
point_set* point_set_make(list* vertices);
/* Edges, faces and loops of every polygon, each face costed. False, with
 * nothing changed, when a corner names a record outside the vertex list. */
bool make_edge_face(decimation_context* c);
/* The loop entry from a to b, appended after tail (at the head for a null
 * tail); null when a and b are one point. */
face_edge* edge_make(decimation_context* c, mesh_point* a, mesh_point* b, mesh_face* face, face_edge* tail);
/* New corner arrays for the surviving polygon records; drops unused vertex
 * records; releases edges, faces and lists. */
void decimation_write_back(decimation_context* c);
/* Releases the mesh without writing back: every polygon record is left
 * without corners and must not be rebuilt. */
void decimation_discard(decimation_context* c);
void point_set_free(decimation_context* c);

/* ---- Queries and geometry ------------------------------------------------- */

mesh_point* face_edge_from(const face_edge* e);
mesh_point* face_edge_to(const face_edge* e);
mesh_edge* face_last_edge(const mesh_face* face);
mesh_face* edge_twin_face(const mesh_face* face, const mesh_edge* edge);
mesh_face* edge_other_face(const mesh_edge* edge, const mesh_face* face);
face_edge* face_entry_on(const mesh_face* face, const mesh_edge* edge);
/* Unlinks an entry from the face's loop without freeing it. */
void loop_unlink(mesh_face* face, face_edge* entry);
face_edge* loop_last(const mesh_face* face);
float point_distance(const float a[3], const float b[3]);
float edge_length_sq(const mesh_edge* edge);
void face_normal(mesh_face* face);
void face_area(mesh_face* face);
void face_area_centroid(float out[3], mesh_face* face);
void face_vertex_average(float out[3], const mesh_face* face);
u32 face_is_warped(const mesh_face* face);
u32 face_corner_flags(const mesh_face* face);
double angle_from_sin_cos(double sine, double cosine);

/* ---- Topology changes ------------------------------------------------------ */

bool edge_remove_face(mesh_edge* edge, mesh_face* face);
void edge_unlink_points(mesh_edge* edge);
void edge_free(decimation_context* c, mesh_edge* edge);
void edge_detach_faces(mesh_edge* edge);
void face_free(decimation_context* c, mesh_face* face);
void face_flip(mesh_face* face);
/* Merges one end of the edge into the other: which = 0 removes the first
 * point, otherwise the second. */
void edge_collapse(decimation_context* c, mesh_edge* edge, int which);
bool face_remove_spikes(decimation_context* c, mesh_face* face);
void point_sweep_faces(decimation_context* c, mesh_point* point,
                       bool (*op)(decimation_context*, mesh_face*));

/* ---- Costs and queues ---------------------------------------------------- */

/* Stores the cost and files the face for the least-cost choice. */
void face_set_cost(decimation_context* c, mesh_face* face, float cost);
/* The live face of least cost (earliest on ties), null when none is below
 * COST_NONE. */
mesh_face* face_cheapest(const decimation_context* c);
void point_queue_faces(decimation_context* c, mesh_point* point);
void edge_queue_faces(decimation_context* c, mesh_edge* edge);
void face_queue_faces(decimation_context* c, mesh_face* face);
void fix_list_drain(decimation_context* c);
void eval_list_drain(decimation_context* c);

/* ---- Checks ---------------------------------------------------------------- */

void faces_check(decimation_context* c);
bool face_check(mesh_face* face);
bool face_edge_refers(const mesh_face* face, const mesh_edge* edge);
void edge_points_refer(const mesh_edge* edge);


// ==== mesh/decimate.h ====
/* app/mesh/decimate.h: mesh decimation: removes a requested number of
 * polygons from a deconstructed object while keeping its shape as far as it
 * can. Each step takes the face of least cost and merges it with a
 * neighbour across its cheapest edge, bending both onto a common plane when
 * they are not coplanar; a face whose every edge is sharp is collapsed onto
 * its longest edge instead. The changed neighbourhood is then repaired and
 * re-costed.
 */


/* A plane n . p = d. */
struct mesh_plane {
    float normal[3];
    double d;
};

/* Removes up to count faces (never below 4); the records change in place.
 * False when the topology turned out broken: the records are then void (no
 * polygon has corners) and the caller keeps its object as it was. */
bool tolvan6_decimate(polylist* pl, int count);

/* ---- The parts of a step (for tests) -------------------------------------- */

/* One step on the face of least cost; false when no face can be taken. */
bool face_least_cost(decimation_context* c);
/* The face the whole-list walk would take: the first strictly cheapest below
 * COST_NONE (the least-cost heap must agree with it). */
mesh_face* face_least_cost_scan(const decimation_context* c);
void face_cost(decimation_context* c, mesh_face* face);
bool edge_is_sharp(const face_edge* entry, const mesh_face* face);
float face_height_over_edge(const mesh_edge* edge, const mesh_face* face);
float edge_fold_cost(const mesh_edge* edge, const mesh_face* face);
float edge_merge_cost(const mesh_edge* edge, const mesh_face* face);
mesh_edge* face_cheapest_edge(const mesh_face* face);
mesh_edge* face_cheapest_edge_except(const mesh_face* face, const mesh_edge* skip);
mesh_edge* face_longest_edge(const mesh_face* face);
bool face_fix(decimation_context* c, mesh_face* face);

/* Runs a decimation's set-up on the records (points, edges, faces, costs)
 * and hands the context to the caller; null when the set-up refuses. */
decimation_context* decimation_begin(polylist* pl);
/* Ends it: writes back (or, after a broken topology, discards) and frees the
 * context; the answer of tolvan6_decimate. */
bool decimation_end(decimation_context* c);


// ==== mesh/decimesh.cpp ====
/* app/mesh/decimesh.cpp: the decimation mesh. */


#define MODULE "tolvan6"

/* ---- List names ------------------------------------------------------------ */

static int& point_list_counter() {
    static int counter = 0;
    return counter;
}

static int& mesh_list_counter() {
    static int counter = 0;
    return counter;
}

void decimesh_names_reset() {
    point_list_counter() = 0;
    mesh_list_counter() = 0;
}

static list* list_create_counted(const char* stem, int& counter) {
    char name[LIST_NAME_MAX];
    std::snprintf(name, sizeof name, "%s%d", stem, counter++);
    return list_create(name);
}

template <typename T> static T* zalloc(int line) {
    auto* p = (T*)wzmalloc(sizeof(T), MODULE, line);
    if (p != nullptr) std::memset((void*)p, 0, sizeof(T));
    return p;
}

/* ---- Small vector helpers ------------------------------------------------------ */

static void sub(const float a[3], const float b[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = (double)a[i] - b[i];
}
static void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
static double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static double length(const double a[3]) {
    return std::sqrt(dot(a, a));
}

/* ---- Queries ---------------------------------------------------------------- */

mesh_point* face_edge_from(const face_edge* e) {
    return e->forward ? e->edge->first : e->edge->second;
}

mesh_point* face_edge_to(const face_edge* e) {
    return e->forward ? e->edge->second : e->edge->first;
}

mesh_edge* face_last_edge(const mesh_face* face) {
    const face_edge* e = face->loop;
    if (e == nullptr) {
        app_info("No edge in face!\n");
        return nullptr;
    }
    while (e->next != nullptr) e = e->next;
    return e->edge;
}

mesh_face* edge_twin_face(const mesh_face* face, const mesh_edge* edge) {
    if (edge->face_count != 2) return nullptr;
    for (const edge_face* r = edge->faces; r != nullptr; r = r->next)
        if (r->face != face) return r->face;
    return nullptr;
}

mesh_face* edge_other_face(const mesh_edge* edge, const mesh_face* face) {
    for (const edge_face* r = edge->faces; r != nullptr; r = r->next)
        if (r->face != face) return r->face;
    return nullptr;
}

face_edge* face_entry_on(const mesh_face* face, const mesh_edge* edge) {
    for (face_edge* e = face->loop; e != nullptr; e = e->next)
        if (e->edge == edge) return e;
    return nullptr;
}

float point_distance(const float a[3], const float b[3]) {
    double d[3];
    sub(a, b, d);
    return (float)length(d);
}

float edge_length_sq(const mesh_edge* edge) {
    double d[3];
    sub(edge->first->vertex->position, edge->second->vertex->position, d);
    return (float)dot(d, d);
}

/* The loop's start points in order. */
static void loop_points(const mesh_face* face, std::vector<const float*>& out) {
    out.clear();
    for (const face_edge* e = face->loop; e != nullptr; e = e->next)
        out.push_back(face_edge_from(e)->vertex->position);
}

void face_normal(mesh_face* face) {
    std::vector<const float*> p;
    loop_points(face, p);
    const std::size_t n = p.size();
    if (n < 3) return;
    double sum[3] = {0, 0, 0};
    for (std::size_t k = 0; k < n; ++k) {
        double a[3], b[3], c[3];
        sub(p[k], p[(k + n - 1) % n], a);
        sub(p[(k + 1) % n], p[k], b);
        cross(a, b, c);
        for (int i = 0; i < 3; ++i) sum[i] += c[i];
    }
    const double len = length(sum);
    // A face without area has no direction: it keeps the normal it had.
    if (!(len > 0.0)) return;
    for (int i = 0; i < 3; ++i) face->polygon->normal[i] = (float)(sum[i] / len);
}

/* The fan sum n . ((p[k-1] - p0) x (p[k] - p0)) and, when centroid is
 * given, the sum of the fan triangles' centroids weighted by their terms. */
static double fan_sum(const mesh_face* face, double centroid[3]) {
    std::vector<const float*> p;
    loop_points(face, p);
    double n[3] = {face->polygon->normal[0], face->polygon->normal[1], face->polygon->normal[2]};
    double sum = 0;
    if (centroid != nullptr) centroid[0] = centroid[1] = centroid[2] = 0;
    for (std::size_t k = 2; k < p.size(); ++k) {
        double a[3], b[3], c[3];
        sub(p[k - 1], p[0], a);
        sub(p[k], p[0], b);
        cross(a, b, c);
        const double t = dot(n, c);
        sum += t;
        if (centroid != nullptr)
            for (int i = 0; i < 3; ++i) centroid[i] += t * ((double)p[0][i] + p[k - 1][i] + p[k][i]) / 3.0;
    }
    return sum;
}

void face_area(mesh_face* face) {
    const double sum = fan_sum(face, nullptr);
    if (sum < 0)
        for (float& c : face->polygon->normal) c = -c;
    face->area = (float)(std::fabs(sum) / 2.0);
}

void face_vertex_average(float out[3], const mesh_face* face) {
    std::vector<const float*> p;
    loop_points(face, p);
    double s[3] = {0, 0, 0};
    for (const float* q : p)
        for (int i = 0; i < 3; ++i) s[i] += q[i];
    for (int i = 0; i < 3; ++i) out[i] = p.empty() ? 0.0f : (float)(s[i] / (double)p.size());
}

void face_area_centroid(float out[3], mesh_face* face) {
    double c[3];
    const double sum = fan_sum(face, c);
    if (sum < 0)
        for (float& x : face->polygon->normal) x = -x;
    face->area = (float)(std::fabs(sum) / 2.0);
    if (sum == 0.0 || !std::isfinite(sum)) {
        face_vertex_average(out, face);  // no area to weigh by
        return;
    }
    for (int i = 0; i < 3; ++i) out[i] = (float)(c[i] / sum);
}

static int plane_class(const std::vector<const float*>& p) {
    std::vector<float> flat(p.size() * 3);
    for (std::size_t i = 0; i < p.size(); ++i) std::memcpy(&flat[i * 3], p[i], sizeof(float) * 3);
    float normal[3];
    return ZIZpoints_plane(reinterpret_cast<const float(*)[3]>(flat.data()), (int)p.size(), normal);
}

u32 face_is_warped(const mesh_face* face) {
    std::vector<const float*> p;
    loop_points(face, p);
    if (p.size() < 4) return 0;
    return plane_class(p) == 0 ? 1u : 0u;
}

u32 face_corner_flags(const mesh_face* face) {
    std::vector<const float*> p;
    loop_points(face, p);
    const std::size_t n = p.size();
    if (n < 4) return 0;
    const double nf[3] = {face->polygon->normal[0], face->polygon->normal[1], face->polygon->normal[2]};
    u32 flags = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double a[3], b[3], c[3];
        sub(p[k], p[(k + n - 1) % n], a);
        sub(p[(k + 1) % n], p[k], b);
        cross(a, b, c);
        const double len = length(c);
        if (!(len > 0)) continue;
        double d = dot(c, nf) / len;
        if (d < 0) {
            flags |= 2;
            d = -d;
        }
        if (d < 0.99996) flags |= 1;
    }
    return flags;
}

double angle_from_sin_cos(double sine, double cosine) {
    double a;
    if (std::fabs(sine) <= 0.7) {
        a = std::asin(sine);
        if (cosine < 0) a = 3.141592653589793 - a;
        if (a > 3.141592653589793) a -= 6.283185307178;
    } else {
        a = std::acos(std::max(-1.0, std::min(1.0, cosine)));
        if (sine < 0) a = -a;
    }
    return a;
}

/* ---- Loops ---------------------------------------------------------------------- */

/* Unlinks entry from the face's loop (not freed). */
void loop_unlink(mesh_face* face, face_edge* entry) {
    face_edge** link = &face->loop;
    while (*link != nullptr && *link != entry) link = &(*link)->next;
    if (*link == entry) *link = entry->next;
    entry->next = nullptr;
}

face_edge* loop_last(const mesh_face* face) {
    face_edge* e = face->loop;
    while (e != nullptr && e->next != nullptr) e = e->next;
    return e;
}

/* ---- Topology changes -------------------------------------------------------- */

bool edge_remove_face(mesh_edge* edge, mesh_face* face) {
    edge_face** link = &edge->faces;
    while (*link != nullptr && (*link)->face != face) link = &(*link)->next;
    if (*link == nullptr) {
        app_info("Edge ref to face missing!\n");
    } else {
        edge_face* r = *link;
        *link = r->next;
        wzfree(r);
        --edge->face_count;
    }
    return edge->faces != nullptr;
}

static bool point_unlink_edge(mesh_point* p, const mesh_edge* edge) {
    point_edge** link = &p->edges;
    while (*link != nullptr && (*link)->edge != edge) link = &(*link)->next;
    if (*link == nullptr) return false;
    point_edge* r = *link;
    *link = r->next;
    wzfree(r);
    --p->edge_count;
    return true;
}

static void point_append_ref(mesh_point* p, mesh_edge* edge, u8 first) {
    auto* r = zalloc<point_edge>(__LINE__);
    if (r == nullptr) return;
    r->edge = edge;
    r->first = first;
    point_edge** link = &p->edges;
    while (*link != nullptr) link = &(*link)->next;
    *link = r;
    ++p->edge_count;
}

static void edge_append_face(mesh_edge* edge, mesh_face* face) {
    auto* r = zalloc<edge_face>(__LINE__);
    if (r == nullptr) return;
    r->face = face;
    edge_face** link = &edge->faces;
    while (*link != nullptr) link = &(*link)->next;
    *link = r;
    ++edge->face_count;
}

void edge_unlink_points(mesh_edge* edge) {
    if (!point_unlink_edge(edge->first, edge)) app_info("1st point ref to edge missing!\n");
    if (!point_unlink_edge(edge->second, edge)) app_info("2nd point ref to edge missing!\n");
}

void edge_free(decimation_context* c, mesh_edge* edge) {
    if (edge->node == nullptr) {
        app_info("Edge missing.. Already Done!\n");
        return;
    }
    list_node* node = edge->node;
    edge->node = nullptr;
    if (!list_remove(c->edges, node, false)) app_warning_pair(MODULE, __LINE__, "Failed to free an Edge!\n\n");
    // The face references go with it; the record itself stays until
    // teardown so that a stale pointer finds a dead edge.
    while (edge->faces != nullptr) {
        edge_face* r = edge->faces;
        edge->faces = r->next;
        wzfree(r);
    }
    edge->face_count = 0;
    c->dead_edges.push_back(edge);
}

void edge_detach_faces(mesh_edge* edge) {
    while (edge->faces != nullptr) {
        mesh_face* face = edge->faces->face;
        if (face_edge* e = face_entry_on(face, edge)) {
            loop_unlink(face, e);
            wzfree(e);
            --face->polygon->count;
        }
        edge_remove_face(edge, face);
    }
}

/* ---- The least-cost heap ------------------------------------------------------ */

static bool heap_before(const mesh_face* a, const mesh_face* b) {
    return a->cost < b->cost || (a->cost == b->cost && a->order < b->order);
}

static void heap_place(decimation_context* c, std::size_t i, mesh_face* f) {
    c->heap[i] = f;
    f->heap_index = (s32)i;
}

static void heap_up(decimation_context* c, std::size_t i) {
    mesh_face* f = c->heap[i];
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (!heap_before(f, c->heap[parent])) break;
        heap_place(c, i, c->heap[parent]);
        i = parent;
    }
    heap_place(c, i, f);
}

static void heap_down(decimation_context* c, std::size_t i) {
    mesh_face* f = c->heap[i];
    const std::size_t n = c->heap.size();
    for (;;) {
        std::size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && heap_before(c->heap[child + 1], c->heap[child])) ++child;
        if (!heap_before(c->heap[child], f)) break;
        heap_place(c, i, c->heap[child]);
        i = child;
    }
    heap_place(c, i, f);
}

static void heap_remove(decimation_context* c, mesh_face* f) {
    if (f->heap_index < 0) return;
    const auto i = (std::size_t)f->heap_index;
    f->heap_index = -1;
    mesh_face* last = c->heap.back();
    c->heap.pop_back();
    if (last == f) return;
    heap_place(c, i, last);
    heap_up(c, i);
    heap_down(c, (std::size_t)last->heap_index);
}

void face_set_cost(decimation_context* c, mesh_face* face, float cost) {
    face->cost = cost;
    if (face->node == nullptr) return;
    // A cost that is not below the start of the search (a NaN included)
    // never wins it, so such a face is not filed at all.
    const bool eligible = cost < COST_NONE;
    if (!eligible) {
        heap_remove(c, face);
        return;
    }
    if (face->heap_index < 0) {
        c->heap.push_back(face);
        face->heap_index = (s32)c->heap.size() - 1;
        heap_up(c, c->heap.size() - 1);
    } else {
        heap_up(c, (std::size_t)face->heap_index);
        heap_down(c, (std::size_t)face->heap_index);
    }
}

mesh_face* face_cheapest(const decimation_context* c) {
    return c->heap.empty() ? nullptr : c->heap.front();
}

/* ---- Faces ---------------------------------------------------------------------- */

void face_free(decimation_context* c, mesh_face* face) {
    if (face->node == nullptr) return;  // freed already
    while (face->loop != nullptr) {
        face_edge* e = face->loop;
        face->loop = e->next;
        if (e->edge->node != nullptr && !edge_remove_face(e->edge, face)) {
            edge_unlink_points(e->edge);
            edge_free(c, e->edge);
        }
        wzfree(e);
        --face->polygon->count;
    }
    if (face->fix_node != nullptr && !list_remove(c->fix, face->fix_node, false))
        app_info("Problem freeing node\n");
    if (face->eval_node != nullptr && !list_remove(c->eval, face->eval_node, false))
        app_info("Problem freeing node\n");
    face->fix_node = face->eval_node = nullptr;
    heap_remove(c, face);
    list_node* node = face->node;
    face->node = nullptr;
    poly_geom* g = face->polygon;
    poly_corners_free(g);
    if (!list_remove(c->polygons, g->node, false))
        app_warning_pair(MODULE, __LINE__, "Failed to free a Poly!\n\n");
    else
        poly_record_free(g);
    face->polygon = nullptr;
    --c->face_count;
    if (!list_remove(c->faces, node, false)) app_warning_pair(MODULE, __LINE__, "Failed to free a Face!\n\n");
    c->dead_faces.push_back(face);
}

void face_flip(mesh_face* face) {
    face_edge* reversed = nullptr;
    while (face->loop != nullptr) {
        face_edge* e = face->loop;
        face->loop = e->next;
        e->forward = e->forward ? 0 : 1;
        e->next = reversed;
        reversed = e;
    }
    face->loop = reversed;
    for (float& x : face->polygon->normal) x = -x;
}

/* Removes two consecutive entries on one edge (a there-and-back spike). */
static void face_drop_spike(decimation_context* c, mesh_face* face, face_edge* a, face_edge* b) {
    app_info("Degenerate Edge in Face!\n");
    mesh_edge* edge = a->edge;
    edge_remove_face(edge, face);
    if (!edge_remove_face(edge, face)) {
        edge_unlink_points(edge);
        edge_free(c, edge);
    }
    face->polygon->count -= 2;
    loop_unlink(face, a);
    loop_unlink(face, b);
    wzfree(a);
    wzfree(b);
}

bool face_remove_spikes(decimation_context* c, mesh_face* face) {
    for (;;) {
        if (face->loop == nullptr || face->loop->next == nullptr) {
            face_free(c, face);
            return false;
        }
        face_edge *a = nullptr, *b = nullptr;
        for (face_edge* e = face->loop; e != nullptr && a == nullptr; e = e->next) {
            face_edge* next = e->next != nullptr ? e->next : face->loop;
            if (next != e && next->edge == e->edge) {
                a = e;
                b = next;
            }
        }
        if (a == nullptr) return true;
        face_drop_spike(c, face, a, b);
    }
}

void point_sweep_faces(decimation_context* c, mesh_point* point, bool (*op)(decimation_context*, mesh_face*)) {
    // The faces around the point, taken in face-list order: the same order
    // as a walk of the whole list that stops at the marked ones, without
    // walking the whole list.
    std::vector<mesh_face*> around;
    for (point_edge* r = point->edges; r != nullptr; r = r->next)
        for (edge_face* f = r->edge->faces; f != nullptr; f = f->next)
            if (!(f->face->flags & FACE_SWEEP)) {
                f->face->flags |= FACE_SWEEP;
                around.push_back(f->face);
            }
    std::sort(around.begin(), around.end(), [](const mesh_face* a, const mesh_face* b) { return a->order < b->order; });
    for (mesh_face* f : around) {
        if (f->node == nullptr) continue;  // freed by an earlier call of this sweep
        if (op(c, f)) f->flags &= ~FACE_SWEEP;
    }
}

static mesh_point* other_point(const mesh_edge* e, const mesh_point* p) {
    return e->first == p ? e->second : e->first;
}

static mesh_edge* edge_between(const mesh_point* a, const mesh_point* b) {
    for (point_edge* r = a->edges; r != nullptr; r = r->next)
        if (other_point(r->edge, a) == b) return r->edge;
    return nullptr;
}

void edge_collapse(decimation_context* c, mesh_edge* E, int which) {
    edge_detach_faces(E);
    edge_unlink_points(E);
    mesh_point* R = which == 0 ? E->first : E->second;
    mesh_point* S = which == 0 ? E->second : E->first;
    while (R->edges != nullptr) {
        mesh_edge* G = R->edges->edge;
        mesh_point* O = other_point(G, R);
        if (O == S) {
            // Only a second edge between R and S can land here, which the
            // mesh never makes; it would become a loop on S, so its faces
            // let go of it instead.
            edge_detach_faces(G);
            edge_unlink_points(G);
            edge_free(c, G);
            continue;
        }
        if (mesh_edge* F = edge_between(O, S)) {
            // G, with R moved onto S, runs from g_from to g_to.
            const mesh_point* g_from = G->first == R ? S : G->first;
            const bool opposite = g_from != F->first;
            while (G->faces != nullptr) {
                mesh_face* face = G->faces->face;
                if (face_edge* e = face_entry_on(face, G)) {
                    e->edge = F;
                    if (opposite) e->forward = e->forward ? 0 : 1;
                }
                edge_face* r = G->faces;
                G->faces = r->next;
                --G->face_count;
                r->next = nullptr;
                edge_face** link = &F->faces;
                while (*link != nullptr) link = &(*link)->next;
                *link = r;
                ++F->face_count;
            }
            edge_unlink_points(G);
            edge_free(c, G);
        } else {
            point_edge* r = R->edges;
            R->edges = r->next;
            --R->edge_count;
            if (G->first == R)
                G->first = S;
            else
                G->second = S;
            r->next = nullptr;
            point_edge** link = &S->edges;
            while (*link != nullptr) link = &(*link)->next;
            *link = r;
            ++S->edge_count;
        }
    }
    edge_free(c, E);
    point_sweep_faces(c, S, face_remove_spikes);
}

/* ---- Queues ----------------------------------------------------------------------- */

void point_queue_faces(decimation_context* c, mesh_point* point) {
    for (point_edge* r = point->edges; r != nullptr; r = r->next)
        for (edge_face* f = r->edge->faces; f != nullptr; f = f->next) {
            mesh_face* face = f->face;
            if (face->node == nullptr) continue;
            if (face->fix_node == nullptr) face->fix_node = list_append(c->fix, face);
            if (face->eval_node == nullptr) face->eval_node = list_append(c->eval, face);
        }
}

void edge_queue_faces(decimation_context* c, mesh_edge* edge) {
    point_queue_faces(c, edge->first);
    point_queue_faces(c, edge->second);
}

void face_queue_faces(decimation_context* c, mesh_face* face) {
    std::vector<mesh_point*> starts;
    for (face_edge* e = face->loop; e != nullptr; e = e->next) starts.push_back(face_edge_from(e));
    for (mesh_point* p : starts) point_queue_faces(c, p);
}

void fix_list_drain(decimation_context* c) {
    while (c->fix->first != nullptr && !c->aborted) {
        auto* face = (mesh_face*)c->fix->first->data;
        if (!list_remove(c->fix, c->fix->first, false)) {
            app_info("Problem removing node!\n");
            return;
        }
        face->fix_node = nullptr;
        if (c->fix_fn != nullptr) c->fix_fn(c, face);
    }
}

void eval_list_drain(decimation_context* c) {
    while (c->eval->first != nullptr && !c->aborted) {
        auto* face = (mesh_face*)c->eval->first->data;
        if (!list_remove(c->eval, c->eval->first, false)) {
            app_info("Problem removing node!\n");
            return;
        }
        face->eval_node = nullptr;
        if (c->cost_fn != nullptr) c->cost_fn(c, face);
    }
}

/* ---- Build -------------------------------------------------------------------- */

static bool vertex_less(const vertex_geom* a, const vertex_geom* b) {
    return (std::uintptr_t)a < (std::uintptr_t)b;
}

point_set* point_set_make(list* vertices) {
    auto* s = zalloc<point_set>(__LINE__);
    if (s == nullptr) return nullptr;
    s->points = list_create_counted("TWpoint_list", point_list_counter());
    for (list_node* n = vertices->first; n != nullptr; n = n->next) {
        auto* v = (vertex_geom*)n->data;
        auto* p = zalloc<mesh_point>(__LINE__);
        if (p == nullptr) continue;
        p->vertex = v;
        p->node = list_append(s->points, p);
        ++s->count;
        if (std::fabs(v->normal[0]) < MESH_TOLERANCE && std::fabs(v->normal[1]) < MESH_TOLERANCE &&
            std::fabs(v->normal[2]) < MESH_TOLERANCE)
            v->has_normal = 0;
    }
    s->sorted = (mesh_point**)wzmalloc(sizeof(mesh_point*) * (std::size_t)(s->count > 0 ? s->count : 1), MODULE,
                                       __LINE__);
    int i = 0;
    for (list_node* n = s->points->first; n != nullptr; n = n->next) s->sorted[i++] = (mesh_point*)n->data;
    std::sort(s->sorted, s->sorted + s->count,
              [](const mesh_point* a, const mesh_point* b) { return vertex_less(a->vertex, b->vertex); });
    return s;
}

static mesh_point* point_of(const point_set* s, const vertex_geom* v) {
    mesh_point** end = s->sorted + s->count;
    mesh_point** it = std::lower_bound(s->sorted, end, v,
                                       [](const mesh_point* p, const vertex_geom* key) { return vertex_less(p->vertex, key); });
    return it != end && (*it)->vertex == v ? *it : nullptr;
}

face_edge* edge_make(decimation_context* c, mesh_point* a, mesh_point* b, mesh_face* face, face_edge* tail) {
    if (a == b) {
        app_info("Attempted to make Degenerate Edge !\n");
        return nullptr;
    }
    mesh_edge* edge = edge_between(a, b);
    if (edge == nullptr) {
        edge = zalloc<mesh_edge>(__LINE__);
        if (edge == nullptr) return nullptr;
        edge->first = a;
        edge->second = b;
        edge->node = list_append(c->edges, edge);
        point_append_ref(a, edge, 1);
        point_append_ref(b, edge, 0);
    }
    edge_append_face(edge, face);
    auto* entry = zalloc<face_edge>(__LINE__);
    if (entry == nullptr) return nullptr;
    entry->edge = edge;
    entry->forward = edge->first == a ? 1 : 0;
    if (tail == nullptr) {
        entry->next = face->loop;
        face->loop = entry;
    } else {
        entry->next = tail->next;
        tail->next = entry;
    }
    return entry;
}

bool make_edge_face(decimation_context* c) {
    // Every corner must be a point of the set before anything changes: a
    // corner outside the vertex list would leave a face without its corner,
    // and the caller keeps its object instead.
    for (list_node* n = c->polygons->first; n != nullptr; n = n->next) {
        const auto* g = (const poly_geom*)n->data;
        for (s32 k = 0; k < g->count; ++k)
            if (point_of(c->points, g->vertices[k]) == nullptr) {
                std::fputs("binary search failure in Make_edge_face\n", stdout);
                std::fflush(stdout);
                return false;
            }
    }
    c->edges = list_create_counted("edge_list", mesh_list_counter());
    c->faces = list_create_counted("face_list", mesh_list_counter());
    u32 order = 0;
    int alive = 0;
    for (list_node* n = c->polygons->first, *next; n != nullptr; n = next) {
        next = n->next;  // a face that does not survive takes its polygon record along
        auto* g = (poly_geom*)n->data;
        auto* face = zalloc<mesh_face>(__LINE__);
        if (face == nullptr) continue;
        face->polygon = g;
        face->order = order++;
        face->heap_index = -1;
        face->node = list_append(c->faces, face);
        const s32 corners = g->count;
        g->count = 0;
        if (corners > 0) {
            mesh_point* prev = point_of(c->points, g->vertices[corners - 1]);
            face_edge* tail = nullptr;
            for (s32 k = 0; k < corners; ++k) {
                mesh_point* cur = point_of(c->points, g->vertices[k]);
                face_edge* e = edge_make(c, prev, cur, face, tail);
                if (e == nullptr) continue;
                tail = e;
                prev = cur;
                ++g->count;
            }
        }
        poly_corners_free(g);
        if (!face_remove_spikes(c, face)) continue;
        ++alive;
        face_normal(face);
        face_area(face);
    }
    wzfree(c->points->sorted);
    c->points->sorted = nullptr;
    c->face_count = alive;
    for (list_node* n = c->faces->first; n != nullptr; n = n->next)
        if (c->cost_fn != nullptr) c->cost_fn(c, (mesh_face*)n->data);
    c->fix = list_create_counted("fix_list", mesh_list_counter());
    c->eval = list_create_counted("eval_list", mesh_list_counter());
    return true;
}

/* ---- Write-back and teardown ------------------------------------------------- */

static void release_dead(decimation_context* c) {
    for (mesh_edge* e : c->dead_edges) wzfree(e);
    for (mesh_face* f : c->dead_faces) wzfree(f);
    c->dead_edges.clear();
    c->dead_faces.clear();
}

static void release_edge_lists(decimation_context* c) {
    if (c->edges != nullptr) {
        for (list_node* n = c->edges->first; n != nullptr; n = n->next) {
            auto* e = (mesh_edge*)n->data;
            while (e->faces != nullptr) {
                edge_face* r = e->faces;
                e->faces = r->next;
                wzfree(r);
            }
        }
        list_destroy(c->edges, true);
        c->edges = nullptr;
    }
    if (c->fix != nullptr) list_destroy(c->fix, false);
    if (c->eval != nullptr) list_destroy(c->eval, false);
    c->fix = c->eval = nullptr;
    release_dead(c);
    c->heap.clear();
}

void decimation_write_back(decimation_context* c) {
    for (list_node* n = c->points->points->first, *next; n != nullptr; n = next) {
        next = n->next;
        auto* p = (mesh_point*)n->data;
        if (p->edges == nullptr && p->edge_count == 0) {
            vertex_geom* r = p->vertex;
            if (!list_remove(c->vertices, r->node, false))
                app_warning_pair(MODULE, __LINE__, "Failed to free a Vertex!\n\n");
            else
                vertex_record_free(r);
            if (!list_remove(c->points->points, n, true))
                app_warning_pair(MODULE, __LINE__, "Failed to free a Point!\n\n");
            --c->points->count;
            continue;
        }
        if (!p->vertex->has_normal) {
            p->vertex->normal[0] = p->vertex->normal[1] = p->vertex->normal[2] = 0.0f;
            p->vertex->has_normal = 1;
        }
    }
    for (list_node* n = c->faces->first, *next; n != nullptr; n = next) {
        next = n->next;
        auto* face = (mesh_face*)n->data;
        poly_geom* g = face->polygon;
        if (g->count < 3) {
            app_info("Removed an Invalid Face.\n");
            face_free(c, face);
            continue;
        }
        int entries = 0;
        for (face_edge* e = face->loop; e != nullptr; e = e->next) ++entries;
        g->vertices = (vertex_geom**)wzmalloc(sizeof(vertex_geom*) * (std::size_t)entries, MODULE, __LINE__);
        s32 taken = 0;
        while (face->loop != nullptr) {
            face_edge* e = face->loop;
            face->loop = e->next;
            if (g->vertices != nullptr) g->vertices[taken++] = face_edge_from(e)->vertex;
            if (!edge_remove_face(e->edge, face)) {
                edge_unlink_points(e->edge);
                edge_free(c, e->edge);
            }
            wzfree(e);
        }
        g->count = taken;
        if (face->loop != nullptr) app_warning_pair(MODULE, __LINE__, "Pointer to face edges not NULL!\n\n");
    }
    release_edge_lists(c);
    list_destroy(c->faces, true);
    c->faces = nullptr;
}

void decimation_discard(decimation_context* c) {
    if (c->faces != nullptr) {
        for (list_node* n = c->faces->first; n != nullptr; n = n->next) {
            auto* face = (mesh_face*)n->data;
            while (face->loop != nullptr) {
                face_edge* e = face->loop;
                face->loop = e->next;
                wzfree(e);
            }
            face->polygon->count = 0;
            poly_corners_free(face->polygon);
        }
    }
    release_edge_lists(c);
    if (c->faces != nullptr) list_destroy(c->faces, true);
    c->faces = nullptr;
}

void point_set_free(decimation_context* c) {
    point_set* s = c->points;
    if (s == nullptr) return;
    for (list_node* n = s->points->first; n != nullptr; n = n->next) {
        auto* p = (mesh_point*)n->data;
        while (p->edges != nullptr) {
            point_edge* r = p->edges;
            p->edges = r->next;
            wzfree(r);
        }
    }
    if (!list_destroy(s->points, true)) app_warning_pair(MODULE, __LINE__, "Failed to free Point List!\n\n");
    wzfree(s->sorted);
    wzfree(s);
    c->points = nullptr;
}

/* ---- Checks ---------------------------------------------------------------------- */

void edge_points_refer(const mesh_edge* edge) {
    auto refers = [edge](const mesh_point* p) {
        for (const point_edge* r = p->edges; r != nullptr; r = r->next)
            if (r->edge == edge) return true;
        return false;
    };
    if (!refers(edge->first) && !refers(edge->second)) app_info("Point ref to edge missing!\n");
}

bool face_edge_refers(const mesh_face* face, const mesh_edge* edge) {
    edge_points_refer(edge);
    for (const edge_face* r = edge->faces; r != nullptr; r = r->next)
        if (r->face == face) return true;
    return false;
}

bool face_check(mesh_face* face) {
    bool bad = false;
    const face_edge* first = face->loop;
    if (first == nullptr) {
        app_info("Face contains no edges\n");
        if (face->polygon->count != 0) app_info("But edge count not zero\n");
        return true;
    }
    if (!face_edge_refers(face, first->edge)) {
        app_info("First Edge in Face fails to refer back\n");
        bad = true;
    }
    if (first->next == nullptr) {
        app_info("Face contains one edge\n");
        if (face->polygon->count != 1) app_info("But edge count not one\n");
        return true;
    }
    int entries = 1;
    const face_edge* prev = first;
    for (const face_edge* e = first->next; e != nullptr; prev = e, e = e->next) {
        ++entries;
        if (!face_edge_refers(face, e->edge)) {
            app_info("Edge in Face fails to refer back\n");
            bad = true;
        }
        if (face_edge_from(e) != face_edge_to(prev)) {
            app_info("Edges not joined\n");
            bad = true;
        }
        if (e->edge == prev->edge) {
            app_info("Repeat of edge\n");
            bad = true;
        }
    }
    if (face_edge_to(prev) != face_edge_from(first)) {
        app_info("Edges not joined at end\n");
        bad = true;
    }
    if (prev->edge == first->edge) {
        app_info("Repeat of edge at end\n");
        bad = true;
    }
    if (entries != face->polygon->count) {
        app_info("Count of edges corrupt\n");
        bad = true;
    }
    if (entries == 2) {
        app_info("Only two edges\n");
        bad = true;
    }
    if (face_is_warped(face) & 1) {
        app_info("Face not coplanar in check!\n");
        bad = true;
    }
    if (face_corner_flags(face) & 2) {
        app_info("Face is concave in check!\n");
        bad = true;
    }
    return bad;
}

void faces_check(decimation_context* c) {
    for (list_node* n = c->faces->first; n != nullptr; n = n->next)
        if (face_check((mesh_face*)n->data)) app_info(" ******** end of bad face ***\n");
}

#undef MODULE
// ==== mesh/decimate.cpp ====
/* app/mesh/decimate.cpp: mesh decimation. */



#define MODULE "tolvan6"

/* The engine takes polygons of at most 256 corners. */
#define CORNERS_MAX 256
/* Steps in a row that free no face before the decimation gives up. */
#define FRUITLESS_MAX 16

namespace {

void vsub(const float a[3], const float b[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = (double)a[i] - b[i];
}
void vcross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
double vdot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double vlen(const double a[3]) {
    return std::sqrt(vdot(a, a));
}
void as_double(const float a[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i];
}
/* |a x b| of two normals. */
double cross_len(const float a[3], const float b[3]) {
    double x[3], y[3], c[3];
    as_double(a, x);
    as_double(b, y);
    vcross(x, y, c);
    return vlen(c);
}

bool alive(const mesh_face* f) {
    return f != nullptr && f->node != nullptr;
}

int entries_of(const mesh_face* f) {
    int n = 0;
    for (const face_edge* e = f->loop; e != nullptr; e = e->next) ++n;
    return n;
}

bool in_loop(const mesh_face* f, const face_edge* entry) {
    for (const face_edge* e = f->loop; e != nullptr; e = e->next)
        if (e == entry) return true;
    return false;
}

face_edge* loop_next(const mesh_face* f, const face_edge* e) {
    return e->next != nullptr ? e->next : f->loop;
}

/* Collapses the entry's edge, removing its start point (into its end) or
 * its end point (into its start). */
void collapse_entry(decimation_context* c, const face_edge* w, bool remove_start) {
    mesh_edge* edge = w->edge;
    mesh_point* removed = remove_start ? face_edge_from(w) : face_edge_to(w);
    edge_collapse(c, edge, edge->first == removed ? 0 : 1);
}

} // namespace

/* ---- Edges and costs --------------------------------------------------------- */

bool edge_is_sharp(const face_edge* w, const mesh_face* face) {
    const mesh_face* twin = edge_twin_face(face, w->edge);
    if (twin == nullptr) return true;
    double a[3], b[3];
    as_double(twin->polygon->normal, a);
    as_double(face->polygon->normal, b);
    double d = vdot(a, b);
    const face_edge* t = face_entry_on(twin, w->edge);
    if (t == nullptr) return false;
    if (t->forward == w->forward) d = -d;  // one of the two is wound the other way
    return d <= 0.25;
}

float face_height_over_edge(const mesh_edge* edge, const mesh_face* face) {
    const float* a = edge->first->vertex->position;
    double d[3];
    vsub(edge->second->vertex->position, a, d);
    const double len = vlen(d);
    if (len > 0)
        for (double& x : d) x /= len;
    double best = 0;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        const mesh_point* p = face_edge_from(e);
        if (e->edge == edge || p == edge->first || p == edge->second) continue;
        double r[3], c[3];
        vsub(p->vertex->position, a, r);
        vcross(d, r, c);
        const double h = vlen(c);
        if (h > best) best = h;
    }
    return (float)best;
}

float edge_fold_cost(const mesh_edge* edge, const mesh_face* face) {
    const mesh_face* other = edge_other_face(edge, face);
    if (other == nullptr) return 1e30f;  // nothing to fold onto
    const double L = std::sqrt((double)edge_length_sq(edge));
    const double reach = std::fmin((double)face->area / L, (double)face_height_over_edge(edge, other));
    return (float)(cross_len(other->polygon->normal, face->polygon->normal) * reach);
}

float edge_merge_cost(const mesh_edge* edge, const mesh_face* face) {
    const mesh_face* other = edge_other_face(edge, face);
    if (other == nullptr) return 1e30f;
    const double A = face->area;
    const double d1 = A / std::sqrt((double)edge_length_sq(edge));
    const double d2 = (other->polygon->count + face->polygon->count - 5) * 0.2 + 1.0;
    if (vec3_near(other->polygon->normal, face->polygon->normal)) return (float)(d2 * d1 + std::sqrt(A));
    const double bend = cross_len(other->polygon->normal, face->polygon->normal) *
                        std::fmin((double)face_height_over_edge(edge, other), d1);
    return (float)((bend * 10.0 + d1) * d2 + std::sqrt(A));
}

mesh_edge* face_cheapest_edge(const mesh_face* face) {
    if (face->loop == nullptr) {
        app_info("No long edge in face!\n");
        return nullptr;
    }
    mesh_edge* chosen = face->loop->edge;
    float best = 1e25f;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        const float cost = edge_fold_cost(e->edge, face);
        if (cost < best) {
            best = cost;
            chosen = e->edge;
        }
    }
    return chosen;
}

mesh_edge* face_cheapest_edge_except(const mesh_face* face, const mesh_edge* skip) {
    if (face->loop == nullptr) return nullptr;
    mesh_edge* chosen = face->loop->edge;
    float best = 1e26f;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        if (e->edge == skip) continue;
        const float cost = edge_fold_cost(e->edge, face);
        if (cost < best) {
            best = cost;
            chosen = e->edge;
        }
    }
    return chosen;
}

mesh_edge* face_longest_edge(const mesh_face* face) {
    if (face->loop == nullptr) {
        app_info("No long edge in face!\n");
        return nullptr;
    }
    mesh_edge* chosen = face->loop->edge;
    float best = 0;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        const float len = edge_length_sq(e->edge);
        if (len > best) {
            best = len;
            chosen = e->edge;
        }
    }
    return chosen;
}

namespace {

/* What a face's edges say about the step on it. */
struct Choice {
    mesh_edge* edge = nullptr;
    bool nuke = false;
    float cost = COST_NONE;
};

Choice classify(const mesh_face* face) {
    int sharp = 0, n = 0;
    mesh_edge *last_sharp = nullptr, *last_smooth = nullptr;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        ++n;
        if (edge_is_sharp(e, face)) {
            ++sharp;
            last_sharp = e->edge;
        } else {
            last_smooth = e->edge;
        }
    }
    Choice c;
    if (n == 0) return c;
    if (sharp == n) {
        c.edge = face_longest_edge(face);
        c.nuke = true;
        c.cost = face_height_over_edge(c.edge, face) * 40.0f + std::sqrt(face->area);
        return c;
    }
    if (sharp == 1)
        c.edge = face_cheapest_edge_except(face, last_sharp);
    else if (sharp == 0)
        c.edge = face_cheapest_edge(face);
    else
        c.edge = last_smooth;
    c.cost = edge_merge_cost(c.edge, face);
    return c;
}

enum class Merge { done, abandoned, broken };

} // namespace

void face_cost(decimation_context* c, mesh_face* face) {
    if (!alive(face)) return;
    face_set_cost(c, face, classify(face).cost);
}

mesh_face* face_least_cost_scan(const decimation_context* c) {
    mesh_face* best = nullptr;
    float cost = COST_NONE;
    for (list_node* n = c->faces->first; n != nullptr; n = n->next) {
        auto* f = (mesh_face*)n->data;
        if (f->cost < cost) {
            cost = f->cost;
            best = f;
        }
    }
    return best;
}

/* ---- Points onto planes --------------------------------------------------------- */

static bool point_project(const face_edge* w, const mesh_edge* prev_edge, float area, const mesh_plane& plane,
                          float out[3]) {
    const mesh_point* p = face_edge_from(w);
    const float* pos = p->vertex->position;
    double n[3], pp[3];
    as_double(plane.normal, n);
    as_double(pos, pp);
    std::memcpy(out, pos, sizeof(float) * 3);
    const double dist = vdot(n, pp) - plane.d;
    if (std::fabs(dist) < 0.0002) return false;
    double q0[3];
    for (int i = 0; i < 3; ++i) q0[i] = pp[i] - dist * n[i];
    double result[3] = {q0[0], q0[1], q0[2]};
    if (p->edge_count > 2) {
        double m[3] = {0, 0, 0};
        double taken = 0;
        for (const point_edge* r = p->edges; r != nullptr; r = r->next) {
            const mesh_edge* e = r->edge;
            if (e == w->edge || e == prev_edge || e->faces == nullptr) continue;
            double fn[3];
            as_double(e->faces->face->polygon->normal, fn);
            if (vdot(fn, n) < 0.004) continue;
            const float* o = (e->first == p ? e->second : e->first)->vertex->position;
            for (int i = 0; i < 3; ++i) m[i] += o[i];
            taken += 1;
        }
        if (taken > 0.004) {
            for (double& x : m) x /= taken;
            double r[3];
            for (int i = 0; i < 3; ++i) r[i] = pp[i] - m[i];
            if (vdot(r, r) > 0.04 * area) {
                const double l = vlen(r);
                for (double& x : r) x /= l;
            }
            const double nr = vdot(n, r);
            if (std::fabs(nr) > 0.2) {
                const double t = (plane.d - vdot(n, m)) / nr;
                for (int i = 0; i < 3; ++i) result[i] = (q0[i] + 2.0 * (m[i] + t * r[i])) * 0.333333333;
            }
        }
    }
    for (int i = 0; i < 3; ++i) out[i] = (float)result[i];
    return true;
}

static int face_project_points(const mesh_face* face, const mesh_plane& plane, std::vector<float>& out) {
    const int n = entries_of(face);
    out.assign((std::size_t)n * 3, 0.0f);
    const mesh_edge* prev = face_last_edge(face);
    int i = 0;
    for (const face_edge* w = face->loop; w != nullptr; w = w->next, ++i) {
        point_project(w, prev, face->area, plane, &out[(std::size_t)i * 3]);
        prev = w->edge;
    }
    float normal[3];
    return ZIZpoints_plane(reinterpret_cast<const float(*)[3]>(out.data()), n, normal);
}

static void face_store_points(const mesh_face* face, const std::vector<float>& positions) {
    std::size_t i = 0;
    for (const face_edge* w = face->loop; w != nullptr && i * 3 < positions.size(); w = w->next, ++i)
        std::memcpy(face_edge_from(w)->vertex->position, &positions[i * 3], sizeof(float) * 3);
}

/* ---- Repairs ------------------------------------------------------------------- */

static bool face_remove_concave(decimation_context* c, mesh_face* f);

static bool face_remove_shared_vertices(decimation_context* c, mesh_face* f) {
restart:
    if (!alive(f)) return false;
    for (face_edge *w = f->loop, *prev = loop_last(f); w != nullptr; prev = w, w = w->next) {
        const mesh_face* twin = edge_twin_face(f, w->edge);
        if (twin == nullptr || twin != edge_twin_face(f, prev->edge)) continue;
        if (face_edge_from(w)->edge_count != 2) continue;
        mesh_point* end = face_edge_to(w);
        collapse_entry(c, w, true);
        if (!alive(f)) {
            point_queue_faces(c, end);
            return false;
        }
        goto restart;
    }
    return true;
}

static bool face_tidy(decimation_context* c, mesh_face* f);

/* The ending shared by the tidy's collapses: false (after queueing around
 * the surviving point) when the face went. */
static bool collapse_and_check(decimation_context* c, mesh_face* f, const face_edge* w, bool remove_start) {
    mesh_point* survivor = remove_start ? face_edge_to(w) : face_edge_from(w);
    collapse_entry(c, w, remove_start);
    if (alive(f)) return true;
    point_queue_faces(c, survivor);
    return false;
}

/* The start of every repair round: false when the face is gone, or had no
 * entries left and is freed now. */
static bool face_still_there(decimation_context* c, mesh_face* f) {
    if (!alive(f)) return false;
    if (f->loop != nullptr) return true;
    face_free(c, f);
    return false;
}

static bool face_tidy(decimation_context* c, mesh_face* f) {
    for (;;) {
        if (!face_still_there(c, f)) return false;
        double n[3];
        as_double(f->polygon->normal, n);
        const double A = f->area;
        const face_edge* w1 = f->loop;
        double e[3];
        vsub(face_edge_to(w1)->vertex->position, face_edge_from(w1)->vertex->position, e);
        if (vdot(e, e) < 0.02 * A) {
            app_info(" edge has zero length\n");
            if (!collapse_and_check(c, f, w1, false)) return false;
            continue;
        }
        double e_first[3], e_prev[3];
        const double l1 = vlen(e);
        for (int i = 0; i < 3; ++i) e_first[i] = e_prev[i] = e[i] / l1;
        double total = 0;
        const float* prev = face_edge_to(w1)->vertex->position;
        bool restart = false;
        for (const face_edge* w = w1->next; w != nullptr; w = w->next) {
            vsub(face_edge_to(w)->vertex->position, prev, e);
            if (vdot(e, e) < 0.02 * A) {
                app_info(" edge has zero length\n");
                if (!collapse_and_check(c, f, w, false)) return false;
                restart = true;
                break;
            }
            const double l = vlen(e);
            for (double& x : e) x /= l;
            double cr[3];
            vcross(e_prev, e, cr);
            const double angle = angle_from_sin_cos(vdot(n, cr), vdot(e, e_prev));
            if (std::fabs(angle) < 0.02 && face_edge_from(w)->edge_count == 2) {
                if (!collapse_and_check(c, f, w, true)) return false;
                restart = true;
                break;
            }
            total += angle;
            prev = face_edge_to(w)->vertex->position;
            std::memcpy(e_prev, e, sizeof e);
        }
        if (restart) continue;
        double cr[3];
        vcross(e_prev, e_first, cr);
        const double angle = angle_from_sin_cos(vdot(n, cr), vdot(e_first, e_prev));
        if (std::fabs(angle) < 0.02 && face_edge_from(w1)->edge_count == 2) {
            if (!collapse_and_check(c, f, w1, true)) return false;
            continue;
        }
        total += angle;
        if (std::fabs(total - 6.283185307178) <= 0.1) return true;
        app_info("total angle is not 360\n");
        return face_remove_concave(c, f);
    }
}

static bool face_remove_concave(decimation_context* c, mesh_face* f) {
    for (;;) {
        if (!face_still_there(c, f)) return false;
        double n[3];
        as_double(f->polygon->normal, n);
        const face_edge* w1 = f->loop;
        auto unit_between = [](const float* from, const float* to, double out[3]) {
            vsub(to, from, out);
            const double l = vlen(out);
            for (int i = 0; i < 3; ++i) out[i] /= l;
        };
        double e_first[3], e_prev[3], e[3];
        unit_between(face_edge_from(w1)->vertex->position, face_edge_to(w1)->vertex->position, e_first);
        std::memcpy(e_prev, e_first, sizeof e_prev);
        const float* prev = face_edge_to(w1)->vertex->position;
        bool prev_concave = false, first_concave = false, first_seen = false;
        mesh_edge* recorded = nullptr;
        float recorded_mid[3] = {0, 0, 0};
        mesh_edge* taken = nullptr;
        float mid[3] = {0, 0, 0};
        bool collapse_recorded = false;
        for (const face_edge* w = w1->next; w != nullptr; w = w->next) {
            unit_between(prev, face_edge_to(w)->vertex->position, e);
            double cr[3];
            vcross(e_prev, e, cr);
            const double angle = angle_from_sin_cos(vdot(n, cr), vdot(e, e_prev));
            bool concave = false;
            if (angle < 0 && prev_concave) {
                collapse_recorded = true;
                break;
            }
            if (angle < 0) {
                recorded = w->edge;
                for (int i = 0; i < 3; ++i) recorded_mid[i] = (prev[i] + face_edge_to(w)->vertex->position[i]) * 0.5f;
                concave = true;
            }
            if (!first_seen) {
                first_concave = concave;
                first_seen = true;
            }
            prev_concave = concave;
            prev = face_edge_to(w)->vertex->position;
            std::memcpy(e_prev, e, sizeof e);
        }
        if (collapse_recorded) {
            mesh_point* keep = recorded->first;
            edge_collapse(c, recorded, 1);
            if (!alive(f)) {
                point_queue_faces(c, keep);
                return false;
            }
            continue;
        }
        double cr[3];
        vcross(e_prev, e_first, cr);
        const double angle = angle_from_sin_cos(vdot(n, cr), vdot(e_first, e_prev));
        if (!(angle < 0)) return true;
        if (first_concave) {
            taken = w1->edge;
            for (int i = 0; i < 3; ++i)
                mid[i] = (face_edge_from(w1)->vertex->position[i] + face_edge_to(w1)->vertex->position[i]) * 0.5f;
        } else if (!prev_concave) {
            return true;
        } else {
            taken = recorded;
            std::memcpy(mid, recorded_mid, sizeof mid);
        }
        mesh_point* keep = taken->first;
        std::memcpy(keep->vertex->position, mid, sizeof mid);
        edge_collapse(c, taken, 1);
        if (!alive(f)) {
            point_queue_faces(c, keep);
            return false;
        }
    }
}

static bool face_flatten(decimation_context* c, mesh_face* f, const mesh_plane& plane);

static void face_nuke(decimation_context* c, mesh_face* f, mesh_edge* e);

static bool face_flatten(decimation_context* c, mesh_face* f, const mesh_plane& plane) {
    std::vector<float> out;
    int cls = face_project_points(f, plane, out);
    face_store_points(f, out);
    face_normal(f);
    face_area(f);
    if (cls == 0) {
        if (!face_tidy(c, f)) return false;
        cls = face_project_points(f, plane, out);
        if (cls == 0) {
            face_queue_faces(c, f);
            face_nuke(c, f, face_longest_edge(f));
            return false;
        }
        face_store_points(f, out);
        face_normal(f);
        face_area(f);
    }
    if (!face_tidy(c, f)) return false;
    face_normal(f);
    face_area(f);
    face_queue_faces(c, f);
    return true;
}

static bool face_flatten_centroid(decimation_context* c, mesh_face* f) {
    float centroid[3];
    face_area_centroid(centroid, f);
    mesh_plane plane;
    std::memcpy(plane.normal, f->polygon->normal, sizeof plane.normal);
    plane.d = (double)plane.normal[0] * centroid[0] + (double)plane.normal[1] * centroid[1] +
              (double)plane.normal[2] * centroid[2];
    return face_flatten(c, f, plane);
}

static bool face_flatten_average(decimation_context* c, mesh_face* f) {
    float mean[3];
    face_vertex_average(mean, f);
    face_normal(f);
    face_area(f);
    mesh_plane plane;
    std::memcpy(plane.normal, f->polygon->normal, sizeof plane.normal);
    plane.d = (double)plane.normal[0] * mean[0] + (double)plane.normal[1] * mean[1] + (double)plane.normal[2] * mean[2];
    return face_flatten(c, f, plane);
}

bool face_fix(decimation_context* c, mesh_face* f) {
    if (!alive(f)) return false;
    if (!face_remove_shared_vertices(c, f)) return false;
    if (!face_remove_spikes(c, f)) return false;
    if (!(face_is_warped(f) & 1)) {
        face_normal(f);
        face_area(f);
        return true;
    }
    return face_flatten_average(c, f);
}

/* ---- Steps ----------------------------------------------------------------------- */

/* Collapses the face onto the edge: every corner beyond the edge's end is
 * merged forward until the face is only the edge, and goes. */
static void face_collapse_onto_edge(decimation_context* c, mesh_face* f, mesh_edge* e) {
    face_edge* u = face_entry_on(f, e);
    if (u == nullptr) return;
    const float* P = face_edge_from(u)->vertex->position;
    const float* Q = face_edge_to(u)->vertex->position;
    face_edge* anchor = u;  // the entry before the place being worked on
    bool second_phase = false;
    for (;;) {
        if (!alive(f) || !in_loop(f, anchor) || !in_loop(f, u)) return;
        face_edge* w = loop_next(f, anchor);
        if (w == u) return;
        const int before = f->polygon->count;
        if (!second_phase) {
            const float* s = face_edge_from(w)->vertex->position;
            if (point_distance(s, Q) < point_distance(s, P)) {
                second_phase = true;
                anchor = w;
                continue;
            }
            collapse_entry(c, w, false);
            if (before <= 3 || !alive(f) || !in_loop(f, anchor)) return;
            if (loop_next(f, anchor) == u) return;
        } else {
            collapse_entry(c, w, true);
            if (before <= 3) return;
        }
    }
}

static void face_nuke(decimation_context* c, mesh_face* f, mesh_edge* e) {
    if (e == nullptr) return;
    face_collapse_onto_edge(c, f, e);
    if (e->node == nullptr) return;
    edge_queue_faces(c, e);
    fix_list_drain(c);
    eval_list_drain(c);
}

static Merge faces_merge(decimation_context* c, mesh_edge* E, mesh_face* A, mesh_face* B) {
    app_info("merging...\n");
    face_edge* a_entry = face_entry_on(A, E);
    if (a_entry == nullptr) {
        app_info(" Missed an edge in a main face !\n");
        return Merge::abandoned;
    }
    // The joined outline must stay a polygon the engine can take.
    if (A->polygon->count + B->polygon->count - 2 > CORNERS_MAX) return Merge::abandoned;
    face_edge* b_entry = nullptr;
    bool flipped = false;
    for (face_edge* w = B->loop; w != nullptr;) {
        if (w->edge == E) {
            if (w->forward != a_entry->forward) {
                b_entry = w;
                break;
            }
            if (!flipped) {
                face_flip(B);
                flipped = true;
                w = B->loop;
                continue;
            }
        }
        w = w->next;
    }
    if (b_entry == nullptr) {
        app_info(" Missed an edge in a face !\n");
        return Merge::abandoned;
    }

    if (!vec3_near(A->polygon->normal, B->polygon->normal)) {
        float ca[3], cb[3];
        face_area_centroid(ca, A);
        face_area_centroid(cb, B);
        const double sum = (double)A->area + B->area;
        const double wa = sum > 0 ? A->area / sum : 0.5, wb = sum > 0 ? B->area / sum : 0.5;
        double n[3], p[3];
        for (int i = 0; i < 3; ++i) {
            n[i] = wa * A->polygon->normal[i] + wb * B->polygon->normal[i];
            p[i] = wa * ca[i] + wb * cb[i];
        }
        const double l = vlen(n);
        mesh_plane plane;
        for (int i = 0; i < 3; ++i) plane.normal[i] = (float)(l > 0 ? n[i] / l : n[i]);
        plane.d = plane.normal[0] * p[0] + plane.normal[1] * p[1] + plane.normal[2] * p[2];
        std::vector<float> pa, pb;
        face_project_points(A, plane, pa);
        face_project_points(B, plane, pb);
        face_store_points(A, pa);
        face_store_points(B, pb);
    }

    // Splice B's loop into A's in place of the shared edge.
    face_edge* before_a = nullptr;
    for (face_edge* w = A->loop; w != a_entry; w = w->next) before_a = w;
    if (before_a == nullptr)
        A->loop = a_entry->next;
    else
        before_a->next = a_entry->next;
    wzfree(a_entry);
    --A->polygon->count;
    std::vector<face_edge*> moving;
    for (face_edge* w = loop_next(B, b_entry); w != b_entry; w = loop_next(B, w)) moving.push_back(w);
    face_edge* at = before_a;
    for (face_edge* w : moving) {
        edge_face* ref = w->edge->faces;
        while (ref != nullptr && ref->face != B) ref = ref->next;
        if (ref == nullptr) {
            // The topology is broken; no result of this decimation can be
            // trusted, and the caller keeps its object.
            app_info("Missing face at edge!\n");
            c->aborted = true;
            return Merge::broken;
        }
        ref->face = A;
        loop_unlink(B, w);
        if (at == nullptr) {
            w->next = A->loop;
            A->loop = w;
        } else {
            w->next = at->next;
            at->next = w;
        }
        at = w;
        ++A->polygon->count;
        --B->polygon->count;
    }
    loop_unlink(B, b_entry);
    wzfree(b_entry);
    --B->polygon->count;

    edge_remove_face(E, A);
    if (!edge_remove_face(E, B)) {
        edge_unlink_points(E);
        edge_free(c, E);
    }
    face_free(c, B);

    if (face_remove_shared_vertices(c, A)) {
        face_normal(A);
        face_area(A);
        if (face_tidy(c, A)) {
            face_normal(A);
            face_area(A);
            if (face_is_warped(A) & 1)
                face_flatten_centroid(c, A);
            else
                face_queue_faces(c, A);
        }
    }
    fix_list_drain(c);
    eval_list_drain(c);
    return Merge::done;
}

static void face_merge_best(decimation_context* c, mesh_face* f) {
    const Choice choice = classify(f);
    if (choice.edge == nullptr) {
        face_set_cost(c, f, COST_NONE);
        return;
    }
    if (choice.nuke) {
        app_info("nuking in desperation...\n");
        face_nuke(c, f, choice.edge);
        return;
    }
    mesh_face* other = edge_other_face(choice.edge, f);
    const Merge m = other == nullptr ? Merge::abandoned : faces_merge(c, choice.edge, f, other);
    // A merge that cannot be made would be chosen again at once: the face
    // waits until a change around it costs it afresh.
    if (m == Merge::abandoned && alive(f)) face_set_cost(c, f, COST_NONE);
}

bool face_least_cost(decimation_context* c) {
    mesh_face* f = face_cheapest(c);
    if (f == nullptr) return false;
    face_merge_best(c, f);
    return true;
}

/* ---- The decimation ------------------------------------------------------------ */

decimation_context* decimation_begin(polylist* pl) {
    auto* c = new decimation_context{};
    c->vertices = pl->vertices;
    c->polygons = pl->polygons;
    c->fix_fn = face_fix;
    c->cost_fn = face_cost;
    c->points = point_set_make(pl->vertices);
    app_info("Point list made\n");
    if (c->points == nullptr || !make_edge_face(c)) {
        point_set_free(c);
        delete c;
        return nullptr;
    }
    app_info("Edges and faces made\n");
    return c;
}

bool decimation_end(decimation_context* c) {
    const bool ok = !c->aborted;
    if (ok)
        decimation_write_back(c);
    else
        decimation_discard(c);
    app_info("Edges and faces destroyed\n");
    point_set_free(c);
    app_info("Point List Destroyed\n");
    delete c;
    return ok;
}

bool tolvan6_decimate(polylist* pl, int count) {
    if (pl == nullptr) return false;
    decimation_context* c = decimation_begin(pl);
    if (c == nullptr) return false;
    faces_check(c);
    app_info(" Decimate!\n");
    int target = c->face_count - count;
    if (count <= 0) target = c->face_count;  // also keeps a huge negative count from overflowing
    if (target < 4) target = 4;
    int fruitless = 0;
    while (target < c->face_count && !c->aborted) {
        const int before = c->face_count;
        const std::size_t choosable = c->heap.size();
        if (!face_least_cost(c)) break;  // no face can be taken
        // A step that set its face aside shrank the choice, so those end by
        // themselves; any other step that frees nothing may repeat itself.
        if (c->face_count < before)
            fruitless = 0;
        else if (c->heap.size() >= choosable && ++fruitless >= FRUITLESS_MAX)
            break;
        mesh_progress(0, 0, "Decimating...", (float)count, 0, (float)(count - (c->face_count - target)), 66, 33);
    }
    return decimation_end(c);
}

#undef MODULE
} // namespace decimate_reference

namespace optimise_reference {

// ==== mesh/optimise.h ====
/* app/mesh/optimise.h: coplanar polygon merging: neighbouring polygons of a
 * deconstructed object that lie in one plane, look alike and together form
 * a convex polygon are joined into one, pass after pass, until a pass joins
 * nothing. Only polygon records change; the vertex records stay.
 */


/* A corner of the newcomer found at the position of a corner of the kept
 * polygon. */
struct shared_vertex {
    vertex_geom* vertex; /* the newcomer's corner record */
    int newcomer_index;  /* its place in the newcomer */
    int kept_index;      /* the matching corner's place in the kept polygon */
};

/* Merges until a pass merges nothing; the pair's polygon list is replaced
 * by the last pass's list and the absorbed records are freed. */
void zizext_optimise(polylist* pl);

/* Same normal (within the tolerance), same colour, and both untextured or
 * both with the same image name. */
bool polys_mergeable(const poly_geom* newcomer, const poly_geom* kept);
/* Fills shared with one shared_vertex record per newcomer corner that lies
 * on a kept corner; the count, or 0 when the pair may not be merged (too
 * many corners together, or one lies wholly on the other). */
int poly_shared_vertices(const poly_geom* newcomer, const poly_geom* kept, list* shared);
/* The outline of the two polygons as one, straight corners removed; a new
 * array (wzmalloc) and its length in *length, or null when the two do not
 * make one simple outline. */
vertex_geom** poly_merge_ring(const poly_geom* kept, const poly_geom* newcomer, int shared, int* length,
                              list* shared_list);
bool poly_ring_is_convex(vertex_geom* const* ring, int n);


// ==== mesh/optimise.cpp ====
/* app/mesh/optimise.cpp: coplanar polygon merging. */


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

void zizext_optimise(polylist* pl) {
    if (pl == nullptr || pl->polygons == nullptr) return;
    for (int pass = 1;; ++pass) {
        char name[LIST_NAME_MAX];
        std::snprintf(name, sizeof name, "new_poly_list%i", pass);
        list* kept_list = list_create(name);
        if (kept_list == nullptr) return;
        list* current = pl->polygons;
        bool merged_any = false;
        for (list_node* n = current->first; n != nullptr; n = n->next) {
            auto* p = (poly_geom*)n->data;
            bool absorbed = false;
            for (list_node* m = kept_list->first; m != nullptr && !absorbed; m = m->next)
                absorbed = try_merge(p, (poly_geom*)m->data);
            if (absorbed) {
                // The record is gone from every list: its corners now
                // belong to the polygon that took it in.
                poly_record_free(p);
                merged_any = true;
                continue;
            }
            p->node = list_append(kept_list, p);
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

#undef MODULE
} // namespace optimise_reference
