/* app/mesh/decimesh.cpp: the decimation mesh. */
#include "mesh/decimesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>

// Turns a list of vertex and polygon records into a linked mesh that can be edited, and writes the
// result back. Points refer to their edges, edges to their two points and their faces, and each
// face holds a loop of directed edge entries; an edit has to keep these links in step.
// point_set_make runs first, then make_edge_face, which looks its corners up in that set. Edits
// such as edge_collapse follow, with two queues and a least-cost heap saying which faces to
// repair, re-cost or take next. decimation_write_back or decimation_discard ends the work, and
// point_set_free comes after it. The records lie in an arena, so removing one only unlinks it.
#define MODULE "tolvan6"

/* ---- List names ------------------------------------------------------------ */

static int& point_list_counter() {
    static int counter = 0;
    return counter;
}

// One counter serves the edge, face, fix and eval lists alike. From zero, the first mesh gets
// edge_list0, face_list1, fix_list2 and eval_list3, and the next mesh starts at edge_list4.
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

// The memory is cleared, and point_set_make relies on that: it counts its points up from the zero
// left here. Null is passed on to the caller.
template <typename T> static T* zalloc(int line) {
    auto* p = (T*)wzmalloc(sizeof(T), MODULE, line);
    if (p != nullptr) std::memset((void*)p, 0, sizeof(T));
    return p;
}

/* ---- The arena ------------------------------------------------------------------ */

/* Large enough that a mesh of thousands of faces takes a handful, small
 * enough to stay below the C library's threshold for a mapping of its own. */
#define ARENA_BLOCK (64u * 1024u)

// The blocks go whole, so points, edges, faces and their references all end here together. A
// pointer to one of them must not outlive the arena.
mesh_arena::~mesh_arena() {
    for (void* b : blocks_) wzfree(b);
}

// When the current block is too short a new one takes over, and what was left of the old one stays
// unused until the destructor frees it. A failed allocation changes nothing here.
void mesh_arena::reserve(std::size_t bytes) {
    if ((std::size_t)(end_ - at_) >= bytes) return;
    auto* block = (char*)wzmalloc(bytes > 0 ? bytes : 1, MODULE, __LINE__);
    if (block == nullptr) return;  // the records will come block by block
    blocks_.push_back(block);
    at_ = block;
    end_ = block + bytes;
}

// The record sits at the start of the new block and the rest serves later requests. A request of
// 100 bytes takes a block of 65536 and leaves 65436; one larger than a block gets an allocation of
// exactly its size, with nothing left over.
void* mesh_arena::take_block(std::size_t size) {
    const std::size_t bytes = size > ARENA_BLOCK ? size : ARENA_BLOCK;
    auto* block = (char*)wzmalloc(bytes, MODULE, __LINE__);  // aligned for any record
    if (block == nullptr) return nullptr;
    blocks_.push_back(block);
    at_ = block + size;
    end_ = block + bytes;
    return block;
}

/* ---- Small vector helpers ------------------------------------------------------ */

static void sub(const float a[3], const float b[3], double out[3]) {
    // The subtraction is done in double, so two large, close coordinates do not lose their
    // difference to float rounding.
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

mesh_edge* face_last_edge(const mesh_face* face) {
    const face_edge* e = face->loop;
    if (e == nullptr) {
        app_info("No edge in face!\n");
        return nullptr;
    }
    while (e->next != nullptr) e = e->next;
    return e->edge;
}

// Answers only when exactly two references exist: a border edge has no twin, and with three or
// more faces the twin would be ambiguous. If both references belong to the face itself the answer
// is null as well.
mesh_face* edge_twin_face(const mesh_face* face, const mesh_edge* edge) {
    if (edge->face_count != 2) return nullptr;
    for (const edge_face* r = edge->faces; r != nullptr; r = r->next)
        if (r->face != face) return r->face;
    return nullptr;
}

// Unlike edge_twin_face this does not look at the count. With three faces on the edge it gives the
// first one in reference order that is not the given face.
mesh_face* edge_other_face(const mesh_edge* edge, const mesh_face* face) {
    for (const edge_face* r = edge->faces; r != nullptr; r = r->next)
        if (r->face != face) return r->face;
    return nullptr;
}

// Gives the first match only. A face that runs along an edge and back again has two entries on it,
// and the second is found only once the first has been unlinked or moved to another edge.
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


/* The loop's start points, walked without gathering them: each helper below
 * visits them in loop order, as many times as its sums need. */
static const float* loop_point(const face_edge* e) {
    return face_edge_from(e)->vertex->position;
}

static std::size_t loop_size(const mesh_face* face) {
    std::size_t n = 0;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) ++n;
    return n;
}

/* Calls f(previous, point, next) for every point of the loop, cyclically,
 * from the first point on. */
template <typename F> static void loop_corners(const mesh_face* face, F f) {
    // The loop must not be empty, since the last entry is read before the walk starts. For points
    // p0, p1, p2 the calls are (p2, p0, p1), (p0, p1, p2) and (p1, p2, p0).
    const face_edge* first = face->loop;
    const face_edge* last = loop_last(face);
    const float* prev = loop_point(last);
    for (const face_edge* e = first; e != nullptr; e = e->next) {
        const float* cur = loop_point(e);
        const float* next = loop_point(e->next != nullptr ? e->next : first);
        f(prev, cur, next);
        prev = cur;
    }
}

// Sums the cross product of the incoming and outgoing side at each corner and scales the sum to
// length one. For the unit square (0,0), (1,0), (1,1), (0,1) each corner gives (0,0,1), the sum is
// (0,0,4) and the normal (0,0,1). The direction therefore follows the winding, and a reflex corner
// subtracts. With fewer than three corners the stored normal is left alone.
void face_normal(mesh_face* face) {
    const face_edge* first = face->loop;
    const face_edge* last = first;
    std::size_t n = first != nullptr ? 1 : 0;
    for (; last != nullptr && last->next != nullptr; last = last->next) ++n;
    if (n < 3) return;
    // A corner's incoming side is the one its predecessor went out along,
    // so each side is measured once; the last corner goes out along the
    // side the first came in by.
    double in_first[3], in[3], sum[3] = {0, 0, 0};
    sub(loop_point(first), loop_point(last), in_first);
    std::memcpy(in, in_first, sizeof in);
    for (const face_edge* e = first; e != nullptr; e = e->next) {
        double out[3], c[3];
        if (e->next != nullptr)
            sub(loop_point(e->next), loop_point(e), out);
        else
            std::memcpy(out, in_first, sizeof out);
        cross(in, out, c);
        for (int i = 0; i < 3; ++i) sum[i] += c[i];
        std::memcpy(in, out, sizeof in);
    }
    const double len = length(sum);
    // A face without area has no direction: it keeps the normal it had.
    if (!(len > 0.0)) return;
    for (int i = 0; i < 3; ++i) face->polygon->normal[i] = (float)(sum[i] / len);
}

/* The fan sum n . ((p[k-1] - p0) x (p[k] - p0)) and, when centroid is
 * given, the sum of the fan triangles' centroids weighted by their terms. */
static double fan_sum(const mesh_face* face, double centroid[3]) {
    // For a flat face with a unit normal the sum is twice the signed area: the unit square has two
    // fan triangles of 1 each, so 2. It is negative when the stored normal points against the
    // winding, which both callers use to turn the normal round.
    double n[3] = {face->polygon->normal[0], face->polygon->normal[1], face->polygon->normal[2]};
    double sum = 0;
    if (centroid != nullptr) centroid[0] = centroid[1] = centroid[2] = 0;
    if (face->loop == nullptr || face->loop->next == nullptr) return sum;
    const float* p0 = loop_point(face->loop);
    const float* prev = loop_point(face->loop->next);
    // Each fan triangle's first spoke is the last one's second.
    double a[3];
    sub(prev, p0, a);
    for (const face_edge* e = face->loop->next->next; e != nullptr; e = e->next) {
        const float* cur = loop_point(e);
        double b[3], c[3];
        sub(cur, p0, b);
        cross(a, b, c);
        const double t = dot(n, c);
        sum += t;
        // The weights keep their sign, so a fan triangle lying outside a concave outline is
        // subtracted again and the centroid still comes out right.
        if (centroid != nullptr)
            for (int i = 0; i < 3; ++i) centroid[i] += t * ((double)p0[i] + prev[i] + cur[i]) / 3.0;
        prev = cur;
        std::memcpy(a, b, sizeof a);
    }
    return sum;
}

// Measures along the stored normal, so face_normal has to run first. A normal that opposes the
// winding is reversed, and the area is never negative.
void face_area(mesh_face* face) {
    const double sum = fan_sum(face, nullptr);
    if (sum < 0)
        for (float& c : face->polygon->normal) c = -c;
    face->area = (float)(std::fabs(sum) / 2.0);
}

void face_vertex_average(float out[3], const mesh_face* face) {
    double s[3] = {0, 0, 0};
    std::size_t n = 0;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next, ++n) {
        const float* q = loop_point(e);
        for (int i = 0; i < 3; ++i) s[i] += q[i];
    }
    for (int i = 0; i < 3; ++i) out[i] = n == 0 ? 0.0f : (float)(s[i] / (double)n);
}

// This is more than a query: it also stores the area and may reverse the normal, just as face_area
// does. When the sum is zero, as for points on one line, or not finite, the plain average of the
// corners is given instead.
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
    // c and sum were both taken with the same normal, so their signs cancel and reversing the
    // normal above does not move the centroid.
    for (int i = 0; i < 3; ++i) out[i] = (float)(c[i] / sum);
}

// Three points always share a plane, so only faces of four corners or more are tested. The
// positions are copied because the plane routine takes them as one array; the normal it fills in
// is dropped and the face keeps its own.
u32 face_is_warped(const mesh_face* face) {
    const std::size_t n = loop_size(face);
    if (n < 4) return 0;
    mesh_points flat(n);
    std::size_t i = 0;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next, ++i) std::memcpy(flat.at(i), loop_point(e), sizeof(float) * 3);
    float normal[3];
    return ZIZpoints_plane(flat.points(), (int)n, normal) == 0 ? 1u : 0u;
}

// Compares each corner's own normal with the face's stored unit normal, which must be up to date.
// Bit 2 means a corner turns against the normal, so the outline is concave there; bit 1 means a
// corner leans out of the plane. Faces of fewer than four corners give 0.
u32 face_corner_flags(const mesh_face* face) {
    if (loop_size(face) < 4) return 0;
    const double nf[3] = {face->polygon->normal[0], face->polygon->normal[1], face->polygon->normal[2]};
    u32 flags = 0;
    loop_corners(face, [&flags, &nf](const float* prev, const float* cur, const float* next) {
        double a[3], b[3], c[3];
        sub(cur, prev, a);
        sub(next, cur, b);
        cross(a, b, c);
        const double len = length(c);
        // A corner on a straight line, or one with a repeated point, has no normal of its own and
        // says nothing either way.
        if (!(len > 0)) return;
        double d = dot(c, nf) / len;
        if (d < 0) {
            flags |= 2;
            d = -d;
        }
        // d is the cosine of the lean, and 0.99996 corresponds to about half a degree. Its sign
        // was removed above, so a reflex corner that lies flat sets bit 2 alone.
        if (d < 0.99996) flags |= 1;
    });
    return flags;
}

double angle_from_sin_cos(double sine, double cosine) {
    double a;
    if (std::fabs(sine) <= 0.7) {
        a = std::asin(sine);
        if (cosine < 0) a = 3.141592653589793 - a;
        if (a > 3.141592653589793) a -= 6.283185307178;
    } else {
        // Rounding can leave the cosine slightly outside -1 to 1, where acos would return NaN.
        a = std::acos(std::max(-1.0, std::min(1.0, cosine)));
        if (sine < 0) a = -a;
    }
    return a;
}

/* ---- Loops ---------------------------------------------------------------------- */

/* Unlinks entry from the face's loop (not freed). */
void loop_unlink(mesh_face* face, face_edge* entry) {
    // Walking the address of each link treats the first entry like the others. The polygon's
    // corner count is not touched, so callers lower it themselves. If the entry is not in this
    // loop the loop stays as it is, but the entry's next is still cleared.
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
    // Drops one reference per call, so a face that holds the edge twice needs two calls. The
    // answer says whether faces remain on the edge; on false the callers that are done with the
    // edge unlink it from its points and free it. The face's loop is not changed here.
    edge_face** link = &edge->faces;
    while (*link != nullptr && (*link)->face != face) link = &(*link)->next;
    if (*link == nullptr) {
        app_info("Edge ref to face missing!\n");
    } else {
        *link = (*link)->next;
        --edge->face_count;
    }
    return edge->faces != nullptr;
}

// The count has to move with the list: decimation_write_back takes a point for lost only when its
// list is empty and its count is zero.
static bool point_unlink_edge(mesh_point* p, const mesh_edge* edge) {
    point_edge** link = &p->edges;
    while (*link != nullptr && (*link)->edge != edge) link = &(*link)->next;
    if (*link == nullptr) return false;
    *link = (*link)->next;
    --p->edge_count;
    return true;
}

static void point_append_ref(decimation_context* c, mesh_point* p, mesh_edge* edge, u8 first) {
    auto* r = c->arena.make<point_edge>();
    if (r == nullptr) return;
    r->edge = edge;
    r->first = first;
    point_edge** link = &p->edges;
    while (*link != nullptr) link = &(*link)->next;
    *link = r;
    ++p->edge_count;
}

// The same face may be added twice, when its polygon runs along an edge and straight back. There
// is then one reference for each loop entry, a pairing that face_drop_spike and edge_collapse rely
// on.
static void edge_append_face(decimation_context* c, mesh_edge* edge, mesh_face* face) {
    auto* r = c->arena.make<edge_face>();
    if (r == nullptr) return;
    r->face = face;
    edge_face** link = &edge->faces;
    while (*link != nullptr) link = &(*link)->next;
    *link = r;
    ++edge->face_count;
}

// Belongs before edge_free, which does not touch the points; otherwise their lists would still
// lead to a dead edge.
void edge_unlink_points(mesh_edge* edge) {
    if (!point_unlink_edge(edge->first, edge)) app_info("1st point ref to edge missing!\n");
    if (!point_unlink_edge(edge->second, edge)) app_info("2nd point ref to edge missing!\n");
}

// A null node is the mark of a dead edge, so a second call only logs a message. The edge's own
// first and second stay as they were.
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
    edge->faces = nullptr;
    edge->face_count = 0;
}

// Takes the edge out of the loops of all its faces and lowers their corner counts. Each pass
// removes the reference at the front, so the walk ends. The edge stays in the edge list and at its
// points, and the loops have a gap until the caller merges the two ends.
void edge_detach_faces(mesh_edge* edge) {
    while (edge->faces != nullptr) {
        mesh_face* face = edge->faces->face;
        if (face_edge* e = face_entry_on(face, edge)) {
            loop_unlink(face, e);
            --face->polygon->count;
        }
        edge_remove_face(edge, face);
    }
}

/* ---- The least-cost heap ------------------------------------------------------ */

static bool heap_before(const mesh_face* a, const mesh_face* b) {
    // Equal costs are settled by list order, so the top of the heap is the face a front-to-back
    // walk would find first. Of two faces costing 2.0 with orders 5 and 9, the one with order 5
    // wins.
    return a->cost < b->cost || (a->cost == b->cost && a->order < b->order);
}

// Slot and index are written together, because heap_index is how a face is found again without
// searching the heap.
static void heap_place(decimation_context* c, std::size_t i, mesh_face* f) {
    c->heap[i] = f;
    f->heap_index = (s32)i;
}

// The face is held aside while dearer parents move down into the gap, and is written once at the
// end. The parent of slots 5 and 6 is slot 2.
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
        // The better of the two children has to be the one that moves up, or it would end up above
        // a cheaper sibling.
        if (child + 1 < n && heap_before(c->heap[child + 1], c->heap[child])) ++child;
        if (!heap_before(c->heap[child], f)) break;
        heap_place(c, i, c->heap[child]);
        i = child;
    }
    heap_place(c, i, f);
}

// The last face fills the gap. It may come from another branch and so be cheaper than its new
// parent: with seven faces, slot 6 hangs under slot 2 but can be moved to slot 4, under slot 1.
// That is why both directions are tried; at most one of them moves it. An index of -1 means not
// filed.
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

// The cost is stored in any case, but a freed face, known by its null node, never enters the heap
// again.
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
        // The cost may have gone up or down. heap_up keeps heap_index current, so heap_down starts
        // from wherever the face now stands.
        heap_up(c, (std::size_t)face->heap_index);
        heap_down(c, (std::size_t)face->heap_index);
    }
}

// Only looks: the face stays filed until it is freed or its cost reaches COST_NONE. Null means
// that no face can be taken.
mesh_face* face_cheapest(const decimation_context* c) {
    return c->heap.empty() ? nullptr : c->heap.front();
}

/* ---- Faces ---------------------------------------------------------------------- */

void face_free(decimation_context* c, mesh_face* face) {
    // Removes the face from its edges, the two queues, the heap, the polygon list and the face
    // list. The polygon pointer is null afterwards, but the arena record stays readable, so
    // holders of an old pointer can test node.
    if (face->node == nullptr) return;  // freed already
    while (face->loop != nullptr) {
        face_edge* e = face->loop;
        face->loop = e->next;
        // An edge that loses its last face is removed with it. A dead edge has no references left,
        // so it is passed over rather than asked again.
        if (e->edge->node != nullptr && !edge_remove_face(e->edge, face)) {
            edge_unlink_points(e->edge);
            edge_free(c, e->edge);
        }
        --face->polygon->count;
    }
    // A node left in a queue would hand the freed face to the repair or cost function later.
    // During the build the queues are not made yet, and these tests keep them out of it.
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
    // The polygon record is freed only once it is out of the list, so the list never names freed
    // memory.
    if (!list_remove(c->polygons, g->node, false))
        app_warning_pair(MODULE, __LINE__, "Failed to free a Poly!\n\n");
    else
        poly_record_free(g);
    face->polygon = nullptr;
    // What the build subtracts here has no effect, since make_edge_face sets the count to the
    // number of survivors when it ends.
    --c->face_count;
    if (!list_remove(c->faces, node, false)) app_warning_pair(MODULE, __LINE__, "Failed to free a Face!\n\n");
}

// Moving entries from the front of one list to the front of another reverses their order, and each
// direction is turned as well: sides ab, bc, ca become ac, cb, ba. Winding and normal change
// together, so face_area will not turn the normal back.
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
    // The face has two references to this edge, one for each entry, so two are removed. Only the
    // second answer tells whether another face still uses the edge.
    edge_remove_face(edge, face);
    if (!edge_remove_face(edge, face)) {
        edge_unlink_points(edge);
        edge_free(c, edge);
    }
    face->polygon->count -= 2;
    loop_unlink(face, a);
    loop_unlink(face, b);
}

bool face_remove_spikes(decimation_context* c, mesh_face* face) {
    // Starts over after each spike, since removing one can bring the next together: in sides ab,
    // bc, cb, ba, ad, taking out bc and cb leaves ab beside ba. False means the face has been
    // freed and must not be used again. Two entries on different edges pass here;
    // decimation_write_back drops such a face.
    for (;;) {
        if (face->loop == nullptr || face->loop->next == nullptr) {
            face_free(c, face);
            return false;
        }
        face_edge *a = nullptr, *b = nullptr;
        for (face_edge* e = face->loop; e != nullptr && a == nullptr; e = e->next) {
            // The loop is cyclic, so the last entry is compared with the first and a spike across
            // the start is found too.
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
    // The context's scratch list, taken for the sweep (and handed back), so a
    // sweep allocates only while the list grows.
    std::vector<mesh_face*> around;
    // All faces are gathered before the first call because op may change the very edge lists
    // walked here. The swap leaves the context's list empty meanwhile, so a sweep started from op
    // would not overwrite this one.
    around.swap(c->sweep);
    around.clear();
    for (point_edge* r = point->edges; r != nullptr; r = r->next)
        for (edge_face* f = r->edge->faces; f != nullptr; f = f->next)
            if (!(f->face->flags & FACE_SWEEP)) {
                f->face->flags |= FACE_SWEEP;
                around.push_back(f->face);
            }
    std::sort(around.begin(), around.end(), [](const mesh_face* a, const mesh_face* b) { return a->order < b->order; });
    for (mesh_face* f : around) {
        if (f->node == nullptr) continue;  // freed by an earlier call of this sweep
        // op must return false exactly when it has freed the face; the mark is cleared only on
        // faces that live on, ready for the next sweep.
        if (op(c, f)) f->flags &= ~FACE_SWEEP;
    }
    around.swap(c->sweep);
}

// p must be one of the two ends; for another point the answer would simply be the first end.
static mesh_point* other_point(const mesh_edge* e, const mesh_point* p) {
    return e->first == p ? e->second : e->first;
}

// Finds the edge whichever way it runs. edge_make asks here before making a new one, which keeps a
// pair of points to a single edge.
static mesh_edge* edge_between(const mesh_point* a, const mesh_point* b) {
    for (point_edge* r = a->edges; r != nullptr; r = r->next)
        if (other_point(r->edge, a) == b) return r->edge;
    return nullptr;
}

// Merges point R into S: which 0 removes the edge's first point, otherwise the second. S keeps its
// position. In a triangle R, S, O the side RS goes and RO is merged into SO, so its loop holds SO
// twice and the closing sweep frees it. R ends without edges, by which decimation_write_back knows
// its vertex is to go.
void edge_collapse(decimation_context* c, mesh_edge* E, int which) {
    // E is taken off both points first, so the walk over R's edges does not meet it and
    // edge_between cannot return it.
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
            // F and the moved G join the same two points, so different starts mean opposite
            // directions. If G runs from R to O and F from O to S, a face going forward along G
            // goes backward along F, and its flag has to be turned.
            const bool opposite = g_from != F->first;
            while (G->faces != nullptr) {
                mesh_face* face = G->faces->face;
                // Each reference stands for one loop entry. A face with G twice is met twice, and
                // the second time the search passes the entry already moved to F.
                if (face_edge* e = face_entry_on(face, G)) {
                    e->edge = F;
                    if (opposite) e->forward = e->forward ? 0 : 1;
                }
                // The reference record itself changes lists, so no allocation can fail halfway
                // through the merge.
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
            // S has no edge to O yet, so G survives with S in R's place. The loops reach their
            // points through the edge and need no change, and since S takes the same end that R
            // had, the reference's first flag stays true.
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
    // Puts the living faces around the point on both queues. A set fix_node or eval_node means
    // already queued, so a face reached through two of its edges is filed once.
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

// Reaches the faces at each corner, including those that touch this face in a single point only.
void face_queue_faces(decimation_context* c, mesh_face* face) {
    // Queueing changes no loop, so the loop is walked as it stands.
    for (face_edge* e = face->loop; e != nullptr; e = e->next) point_queue_faces(c, face_edge_from(e));
}

// Runs until the queue is empty, including faces that fix_fn adds on the way. An abort leaves the
// rest queued. A node that cannot be removed ends the drain, as the same one would otherwise come
// up forever.
void fix_list_drain(decimation_context* c) {
    while (c->fix->first != nullptr && !c->aborted) {
        auto* face = (mesh_face*)c->fix->first->data;
        if (!list_remove(c->fix, c->fix->first, false)) {
            app_info("Problem removing node!\n");
            return;
        }
        // Cleared before the call, so that fix_fn may queue the face again, and so that freeing
        // the face does not try to remove this node a second time.
        face->fix_node = nullptr;
        if (c->fix_fn != nullptr) c->fix_fn(c, face);
    }
}

// Works like fix_list_drain, with the cost function. Faces freed while they waited are not met,
// since face_free takes them off the queue.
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
    // Compared as integers because the language gives no fixed order to pointers into separate
    // allocations. The order means nothing beyond this and serves only the lookup in point_of.
    return (std::uintptr_t)a < (std::uintptr_t)b;
}

/* Room for every record the build can make: a point per vertex record, a
 * face per polygon, and per corner at most a loop entry, a face reference,
 * an edge and the edge's two point references. Taken as one block, the
 * mesh lies in one piece, and a block this size is one the C library
 * keeps at hand for the next mesh of the kind once it has been given back. */
static std::size_t mesh_bytes(const list* vertices, const list* polygons) {
    // This is an upper bound, as shared edges are counted at each face. A cube with 8 points and 6
    // quads has 24 corners and reserves 24 edges and 48 point references, of which it uses 12 and
    // 24. Negative corner counts are taken as zero.
    std::size_t points = 0, faces = 0, corners = 0;
    for (const list_node* n = vertices->first; n != nullptr; n = n->next) ++points;
    if (polygons != nullptr)
        for (const list_node* n = polygons->first; n != nullptr; n = n->next, ++faces)
            corners += (std::size_t)std::max<s32>(((const poly_geom*)n->data)->count, 0);
    return points * mesh_arena::cut<mesh_point>() + faces * mesh_arena::cut<mesh_face>() +
           corners * (mesh_arena::cut<face_edge>() + mesh_arena::cut<edge_face>() + mesh_arena::cut<mesh_edge>() +
                      2 * mesh_arena::cut<point_edge>());
}

// Makes one point for each vertex record and a second array sorted by vertex address. c->polygons
// must be set already, as the arena is sized from it. Null means that the set itself could not be
// allocated.
point_set* point_set_make(decimation_context* c, list* vertices) {
    auto* s = zalloc<point_set>(__LINE__);
    if (s == nullptr) return nullptr;
    c->arena.reserve(mesh_bytes(vertices, c->polygons));
    s->points = list_create_counted("TWpoint_list", point_list_counter());
    for (list_node* n = vertices->first; n != nullptr; n = n->next) {
        auto* v = (vertex_geom*)n->data;
        auto* p = c->arena.make<mesh_point>();
        if (p == nullptr) continue;
        p->vertex = v;
        p->node = list_append(s->points, p);
        ++s->count;
        // A normal that is zero within the tolerance counts as none. For vertices that survive,
        // decimation_write_back writes exact zeros and sets the flag again.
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

// The search gives the first point whose vertex is not below v, so it still has to be compared.
// Null means v is not in the vertex list. It works only during the build, because make_edge_face
// frees the sorted array at its end.
static mesh_point* point_of(const point_set* s, const vertex_geom* v) {
    mesh_point** end = s->sorted + s->count;
    mesh_point** it = std::lower_bound(s->sorted, end, v,
                                       [](const mesh_point* p, const vertex_geom* key) { return vertex_less(p->vertex, key); });
    return it != end && (*it)->vertex == v ? *it : nullptr;
}

// Adds the side from a to b to the face, after tail or at the start of the loop when tail is null,
// and reuses an edge that exists. If triangle A, B, C makes edge AB, its entry is forward; a
// neighbour going B to A finds the same edge and gets forward 0. The polygon's count is left to
// the caller, and equal points change nothing.
face_edge* edge_make(decimation_context* c, mesh_point* a, mesh_point* b, mesh_face* face, face_edge* tail) {
    if (a == b) {
        app_info("Attempted to make Degenerate Edge !\n");
        return nullptr;
    }
    mesh_edge* edge = edge_between(a, b);
    if (edge == nullptr) {
        edge = c->arena.make<mesh_edge>();
        if (edge == nullptr) return nullptr;
        edge->first = a;
        edge->second = b;
        edge->node = list_append(c->edges, edge);
        point_append_ref(c, a, edge, 1);
        point_append_ref(c, b, edge, 0);
    }
    edge_append_face(c, edge, face);
    auto* entry = c->arena.make<face_edge>();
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

// Links the polygons into edges and faces, drops those that collapse to nothing, then costs the
// rest. False comes before the lists are made and before any polygon is changed.
bool make_edge_face(decimation_context* c) {
    // Every corner must be a point of the set before anything changes: a
    // corner outside the vertex list would leave a face without its corner,
    // and the caller keeps its object instead.
    // The points found are kept, corner by corner in polygon order, for
    // the build below.
    std::vector<mesh_point*> found;
    for (list_node* n = c->polygons->first; n != nullptr; n = n->next) {
        const auto* g = (const poly_geom*)n->data;
        for (s32 k = 0; k < g->count; ++k) {
            mesh_point* p = point_of(c->points, g->vertices[k]);
            if (p == nullptr) {
                std::fputs("binary search failure in Make_edge_face\n", stdout);
                std::fflush(stdout);
                return false;
            }
            found.push_back(p);
        }
    }
    std::size_t next_found = 0;
    c->edges = list_create_counted("edge_list", mesh_list_counter());
    c->faces = list_create_counted("face_list", mesh_list_counter());
    u32 order = 0;
    int alive = 0;
    for (list_node* n = c->polygons->first, *next; n != nullptr; n = next) {
        next = n->next;  // a face that does not survive takes its polygon record along
        auto* g = (poly_geom*)n->data;
        auto* face = c->arena.make<mesh_face>();
        if (face == nullptr) continue;
        face->polygon = g;
        face->order = order++;
        face->heap_index = -1;
        face->node = list_append(c->faces, face);
        const s32 corners = g->count;
        g->count = 0;
        if (corners > 0) {
            mesh_point* const* at = found.data() + next_found;
            next_found += (std::size_t)corners;
            // Starting from the last corner makes the closing side the first entry: corners a, b,
            // c give sides ca, ab, bc. Write-back takes the start of each side, so the polygon
            // returns as c, a, b, the same outline begun one corner earlier.
            mesh_point* prev = at[corners - 1];
            face_edge* tail = nullptr;
            for (s32 k = 0; k < corners; ++k) {
                mesh_point* cur = at[k];
                face_edge* e = edge_make(c, prev, cur, face, tail);
                // A repeated corner makes no side and is left out of the count. Corners a, a, b, c
                // give ca, ab, bc and a count of 3.
                if (e == nullptr) continue;
                tail = e;
                prev = cur;
                ++g->count;
            }
        }
        // From here the loop alone says what the corners are; decimation_write_back allocates a
        // new array from it.
        poly_corners_free(g);
        if (!face_remove_spikes(c, face)) continue;
        ++alive;
        face_normal(face);
        face_area(face);
    }
    wzfree(c->points->sorted);
    c->points->sorted = nullptr;
    c->face_count = alive;
    // Costs wait for a second pass, when each face already has its neighbours across its edges.
    // The queues are made only afterwards, so cost_fn must not queue faces during this pass.
    for (list_node* n = c->faces->first; n != nullptr; n = n->next)
        if (c->cost_fn != nullptr) c->cost_fn(c, (mesh_face*)n->data);
    c->fix = list_create_counted("fix_list", mesh_list_counter());
    c->eval = list_create_counted("eval_list", mesh_list_counter());
    return true;
}

/* ---- Write-back and teardown ------------------------------------------------- */

/* The lists go; the records they name stay in the arena till the mesh goes. */
static void release_edge_lists(decimation_context* c) {
    // Both endings come through here, and a build that was refused has made none of these lists,
    // hence the tests. The heap holds bare face pointers and is emptied with them.
    if (c->edges != nullptr) list_destroy(c->edges, false);
    c->edges = nullptr;
    if (c->fix != nullptr) list_destroy(c->fix, false);
    if (c->eval != nullptr) list_destroy(c->eval, false);
    c->fix = c->eval = nullptr;
    c->heap.clear();
}

void decimation_write_back(decimation_context* c) {
    // Removes the vertices of points without edges, then gives each polygon a new corner array
    // read from its loop. The next node is fetched first in both walks, because the current one
    // may be removed.
    for (list_node* n = c->points->points->first, *next; n != nullptr; n = next) {
        next = n->next;
        auto* p = (mesh_point*)n->data;
        if (p->edges == nullptr && p->edge_count == 0) {
            vertex_geom* r = p->vertex;
            if (!list_remove(c->vertices, r->node, false))
                app_warning_pair(MODULE, __LINE__, "Failed to free a Vertex!\n\n");
            else
                vertex_record_free(r);
            if (!list_remove(c->points->points, n, false))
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
        // Two sides or fewer enclose nothing, so the polygon goes altogether. The edges must still
        // be intact at this point, because face_free unlinks them.
        if (g->count < 3) {
            app_info("Removed an Invalid Face.\n");
            face_free(c, face);
            continue;
        }
        int entries = 0;
        for (face_edge* e = face->loop; e != nullptr; e = e->next) ++entries;
        g->vertices = (vertex_geom**)wzmalloc(sizeof(vertex_geom*) * (std::size_t)entries, MODULE, __LINE__);
        // Only the corners are read; the loop, its edges and their
        // references go with the arena, so nothing is unlinked one by one.
        s32 taken = 0;
        if (g->vertices != nullptr)
            for (const face_edge* e = face->loop; e != nullptr; e = e->next) g->vertices[taken++] = face_edge_from(e)->vertex;
        face->loop = nullptr;
        // Takes the number actually written, so a failed allocation leaves a polygon of zero
        // corners rather than a count without an array.
        g->count = taken;
    }
    release_edge_lists(c);
    list_destroy(c->faces, false);
    c->faces = nullptr;
}

void decimation_discard(decimation_context* c) {
    // The polygon records stay in their list with no corners, and the vertex records are not
    // touched. The faces are missing when the build was refused, and then the polygons keep their
    // corners.
    if (c->faces != nullptr) {
        for (list_node* n = c->faces->first; n != nullptr; n = n->next) {
            auto* face = (mesh_face*)n->data;
            face->loop = nullptr;
            face->polygon->count = 0;
            poly_corners_free(face->polygon);
        }
    }
    release_edge_lists(c);
    if (c->faces != nullptr) list_destroy(c->faces, false);
    c->faces = nullptr;
}

// Frees the set, its list and its sorted array, but not the vertex records. decimation_write_back
// walks this list, so it has to run earlier.
void point_set_free(decimation_context* c) {
    point_set* s = c->points;
    if (s == nullptr) return;
    // The points and their edge references are the arena's.
    if (!list_destroy(s->points, false)) app_warning_pair(MODULE, __LINE__, "Failed to free Point List!\n\n");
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
    // Only an edge that neither end refers to is reported; one remaining reference is enough to
    // pass.
    if (!refers(edge->first) && !refers(edge->second)) app_info("Point ref to edge missing!\n");
}

bool face_edge_refers(const mesh_face* face, const mesh_edge* edge) {
    edge_points_refer(edge);
    for (const edge_face* r = edge->faces; r != nullptr; r = r->next)
        if (r->face == face) return true;
    return false;
}

// Returns true for a bad face and changes nothing. In a good one the edges refer back, each side
// starts where the previous one ended, no edge follows itself, the count matches and the outline
// is flat and convex. Loops of no edge or one edge return early, as the remaining tests compare
// neighbouring sides.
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
    // Only the concave bit matters here; flatness has just been tested by face_is_warped, so the
    // leaning bit is ignored.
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
