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
 * Every record of the mesh (points, edges, faces, loop entries and the
 * references between them) comes from blocks the mesh owns, and they all go
 * together when the mesh goes: after the build a decimation only ever lets
 * records go, so handing each one back to the heap would be work for
 * nothing. A freed edge or face keeps its memory till then (its list node
 * is null from the moment it is freed), so a reference that outlives it
 * finds a dead record instead of freed memory.
 */
#ifndef APP_MESH_DECIMESH_H
#define APP_MESH_DECIMESH_H

#include "mesh/zizext.h"

#include <cstddef>
#include <new>
#include <vector>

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

/* Blocks that the records of one mesh are cut from, zeroed, one after the
 * other; all released together when the arena goes. Every record is cut to
 * a whole number of words, so the next one starts word-aligned. */
class mesh_arena {
  public:
    mesh_arena() = default;
    ~mesh_arena();
    mesh_arena(const mesh_arena&) = delete;
    mesh_arena& operator=(const mesh_arena&) = delete;
    /* A zeroed record; null when no memory could be had. */
    template <typename T> T* make() {
        static_assert(alignof(T) <= WORD, "records are word-aligned");
        constexpr std::size_t size = cut<T>();
        void* p;
        if ((std::size_t)(end_ - at_) >= size) {
            p = at_;
            at_ += size;
        } else {
            p = take_block(size);
        }
        return p != nullptr ? new (p) T{} : nullptr;
    }

    /* Room for bytes more in one block, taken now. */
    void reserve(std::size_t bytes);
    template <typename T> static constexpr std::size_t cut() { return (sizeof(T) + WORD - 1) / WORD * WORD; }

  private:
    static constexpr std::size_t WORD = alignof(void*);
    /* size bytes from a new block, the rest of which is cut next. */
    void* take_block(std::size_t size);
    std::vector<void*> blocks_;
    char* at_ = nullptr;
    char* end_ = nullptr;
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
    std::vector<face_edge*> moving; /* scratch of a merge's spliced entries */
    mesh_arena arena;              /* every record of the mesh */
    std::vector<mesh_face*> sweep; /* scratch of point_sweep_faces */
};

/* Room for the corners of one face: on the stack for the usual few, on the
 * heap beyond. Positions as the engine's point-set functions take them. */
class mesh_points {
  public:
    explicit mesh_points(std::size_t n)
        : heap_(n > INLINE ? n * 3 : 0),
          data_(n > INLINE ? reinterpret_cast<float(*)[3]>(heap_.data()) : inline_) {}
    mesh_points(const mesh_points&) = delete;
    mesh_points& operator=(const mesh_points&) = delete;
    float* at(std::size_t i) { return data_[i]; }
    const float* at(std::size_t i) const { return data_[i]; }
    const float (*points() const)[3] { return data_; }

  private:
    static constexpr std::size_t INLINE = 32;
    float inline_[INLINE][3];
    std::vector<float> heap_;
    float (*data_)[3];
};

/* Faces whose cost is not below this are never chosen. */
#define COST_NONE 1e26f

/* ---- Build and teardown ---------------------------------------------------- */

/* The list names "edge_list%d" .. "eval_list%d" and "TWpoint_list%d" count
 * from 0 again (for tests). */
void decimesh_names_reset();
/* One point per vertex record; clears has_normal of records whose normal is
 * below the tolerance on every axis. The arena takes room for the whole
 * build (c->polygons is read for its corner count). */
point_set* point_set_make(decimation_context* c, list* vertices);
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

/* Inline: every walk of a loop asks them at each corner. */
inline mesh_point* face_edge_from(const face_edge* e) {
    return e->forward ? e->edge->first : e->edge->second;
}
inline mesh_point* face_edge_to(const face_edge* e) {
    return e->forward ? e->edge->second : e->edge->first;
}
mesh_edge* face_last_edge(const mesh_face* face);
mesh_face* edge_twin_face(const mesh_face* face, const mesh_edge* edge);
mesh_face* edge_other_face(const mesh_edge* edge, const mesh_face* face);
face_edge* face_entry_on(const mesh_face* face, const mesh_edge* edge);
/* Unlinks an entry from the face's loop without freeing it. */
void loop_unlink(mesh_face* face, face_edge* entry);
face_edge* loop_last(const mesh_face* face);
float point_distance(const float a[3], const float b[3]);
/* Inline: every costing asks it at each edge. */
inline float edge_length_sq(const mesh_edge* edge) {
    const float* a = edge->first->vertex->position;
    const float* b = edge->second->vertex->position;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = (double)a[i] - b[i];
    return (float)(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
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

#endif
