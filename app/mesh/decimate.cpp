/* app/mesh/decimate.cpp: mesh decimation. */
#include "mesh/decimate.h"

#include "mesh/meshprogress.h"

#include <cmath>
#include <cstring>
#include <vector>

#define MODULE "tolvan6"

/* The engine takes polygons of at most 256 corners. */
#define CORNERS_MAX 256
/* Steps in a row that free no face before the decimation gives up. */
#define FRUITLESS_MAX 16

namespace {

// The first operand is widened before the subtraction, so the difference of two close positions is
// taken in double precision.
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
    // For unit normals this is the sine of the angle between them: 0 for parallel normals and also
    // for opposite ones, 1 at a right angle.
    double x[3], y[3], c[3];
    as_double(a, x);
    as_double(b, y);
    vcross(x, y, c);
    return vlen(c);
}

// A face that has been freed is recognised by its null node, so its record must stay readable
// after face_free. Code that holds a face across a collapse asks this before using it again.
bool alive(const mesh_face* f) {
    return f != nullptr && f->node != nullptr;
}

// Walks the loop instead of trusting the polygon's corner count, because the result sizes the
// point buffers that the same walk fills.
int entries_of(const mesh_face* f) {
    int n = 0;
    for (const face_edge* e = f->loop; e != nullptr; e = e->next) ++n;
    return n;
}

// Compares addresses without reading through entry, so it can be asked about an entry that a
// collapse may have taken away.
bool in_loop(const mesh_face* f, const face_edge* entry) {
    for (const face_edge* e = f->loop; e != nullptr; e = e->next)
        if (e == entry) return true;
    return false;
}

// The list ends in null although the outline is closed; this closes it. The successor of a lone
// entry is that entry itself.
face_edge* loop_next(const mesh_face* f, const face_edge* e) {
    return e->next != nullptr ? e->next : f->loop;
}

/* Collapses the entry's edge, removing its start point (into its end) or
 * its end point (into its start). */
void collapse_entry(decimation_context* c, const face_edge* w, bool remove_start) {
    // The entry's direction decides which point is its start, while edge_collapse is told the end
    // to remove by its place in the edge: 0 for first, 1 for second. Comparing the point itself
    // makes the result independent of the direction.
    mesh_edge* edge = w->edge;
    mesh_point* removed = remove_start ? face_edge_from(w) : face_edge_to(w);
    edge_collapse(c, edge, edge->first == removed ? 0 : 1);
}

} // namespace

/* ---- Edges and costs --------------------------------------------------------- */

namespace {

/* Whether the face and the face across the entry's edge meet at a sharp
 * angle; fn is the face's normal as doubles (a costing asks at every edge). */
bool sharp_at(const face_edge* w, const mesh_face* face, const double fn[3]) {
    const mesh_face* twin = edge_twin_face(face, w->edge);
    // With no single face across it, the edge counts as sharp, which keeps a border from being
    // treated as a smooth place to merge.
    if (twin == nullptr) return true;
    double a[3];
    as_double(twin->polygon->normal, a);
    double d = vdot(a, fn);
    const face_edge* t = face_entry_on(twin, w->edge);
    if (t == nullptr) return false;
    // Neighbours wound alike run along their shared edge in opposite directions. If both run the
    // same way, one normal points to the other side: two coplanar faces then give d = -1, which is
    // turned into 1 and so is not sharp.
    if (t->forward == w->forward) d = -d;  // one of the two is wound the other way
    // 0.25 is the cosine of about 75.5 degrees. Normals 60 degrees apart give 0.5 and are smooth;
    // normals at a right angle give 0 and are sharp.
    return d <= 0.25;
}

/* |a x b| of a normal and a normal given as doubles. */
double cross_len_d(const float a[3], const double y[3]) {
    double x[3], c[3];
    as_double(a, x);
    vcross(x, y, c);
    return vlen(c);
}

/* std::fmin without the library call: the smaller, or the one that is a
 * number when the other is not. */
double least(double a, double b) {
    // A face without area on an edge without length gives 0/0, which is not a number; the other
    // measure then decides.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return b < a ? b : a;
}

} // namespace

bool edge_is_sharp(const face_edge* w, const mesh_face* face) {
    double fn[3];
    as_double(face->polygon->normal, fn);
    return sharp_at(w, face, fn);
}

// The cross product of the unit edge direction with the vector to a corner is as long as the
// corner's distance from the edge's line. For an edge from (0,0,0) to (2,0,0) and a corner at
// (1,3,0) the product is (0,0,3), its square 9 and the height 3. An edge without length leaves d
// zero, so the height is 0.
float face_height_over_edge(const mesh_edge* edge, const mesh_face* face) {
    const float* a = edge->first->vertex->position;
    double d[3];
    vsub(edge->second->vertex->position, a, d);
    const double len = vlen(d);
    if (len > 0)
        for (double& x : d) x /= len;
    // The largest square, and its root once: the root keeps the order of
    // the squares, so the answer is the largest root.
    double best = 0;
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        const mesh_point* p = face_edge_from(e);
        // The edge's own ends lie on the line and can add nothing to the height.
        if (e->edge == edge || p == edge->first || p == edge->second) continue;
        double r[3], c[3];
        vsub(p->vertex->position, a, r);
        vcross(d, r, c);
        const double h = vdot(c, c);
        if (h > best) best = h;
    }
    return (float)std::sqrt(best);
}

namespace {

/* A fold cost with the height over the edge it measured on the other face
 * (when there is one), so that the merge cost of the edge chosen by its
 * fold cost need not measure it again. */
struct Fold {
    // This lies above both starting limits used by the searches, 1e25 and 1e26, so an edge with no
    // other face cannot win by its cost.
    float cost = 1e30f;  // nothing to fold onto
    bool measured = false;
    float height = 0;
    /* With the height, the other measures the merge cost takes again. */
    const mesh_face* other = nullptr;
    double length = 0; /* the edge's */
    double bend = 0;   /* |n x n'| of the two faces' normals */
};

/* fn is the face's normal as doubles. */
Fold fold_of(const mesh_edge* edge, const mesh_face* face, const double fn[3]) {
    Fold f;
    const mesh_face* other = edge_other_face(edge, face);
    // Returned with measured still false, so the caller knows that other, length and bend were not
    // filled in.
    if (other == nullptr) return f;
    const double L = std::sqrt((double)edge_length_sq(edge));
    f.measured = true;
    f.height = face_height_over_edge(edge, other);
    f.other = other;
    f.length = L;
    f.bend = cross_len_d(other->polygon->normal, fn);
    // Area over edge length is the face's mean depth behind the edge, and the smaller of that and
    // the other face's height is used. With area 6, length 2, height 1 and bend 0.5, the reach is
    // min(3, 1) = 1 and the cost 0.5. Parallel normals have bend 0 and cost nothing.
    const double reach = least((double)face->area / L, (double)f.height);
    f.cost = (float)(f.bend * reach);
    return f;
}

/* The merge cost; fold, when given, is the edge's fold measured already,
 * whose other face, length, bend and height are the merge's too. */
float merge_cost(const mesh_edge* edge, const mesh_face* face, const Fold* fold) {
    // A fold passed in must have been measured for this same edge and face, since its values
    // replace the measuring below.
    const mesh_face* other = fold != nullptr ? fold->other : edge_other_face(edge, face);
    if (other == nullptr) return 1e30f;
    const double A = face->area;
    const double d1 = A / (fold != nullptr ? fold->length : std::sqrt((double)edge_length_sq(edge)));
    // The joined outline has both counts less 2 corners, so this adds 0.2 for each corner beyond a
    // triangle. Two triangles give 1.2, two four-cornered faces 1.6.
    const double d2 = (other->polygon->count + face->polygon->count - 5) * 0.2 + 1.0;
    // Nearly equal normals need no bend term. With area 4 and edge length 2, d1 is 2, and for two
    // four-cornered faces the cost is 1.6 * 2 + 2 = 5.2.
    if (vec3_near(other->polygon->normal, face->polygon->normal)) return (float)(d2 * d1 + std::sqrt(A));
    const float h = fold != nullptr ? fold->height : face_height_over_edge(edge, other);
    const double across = fold != nullptr ? fold->bend : cross_len(other->polygon->normal, face->polygon->normal);
    const double bend = across * least((double)h, d1);
    // Bending weighs ten times as much as depth. With the same faces, a bend of 0.5 and a height
    // of 1, the cost rises to (5 + 2) * 1.6 + 2 = 13.2.
    return (float)((bend * 10.0 + d1) * d2 + std::sqrt(A));
}

/* The edge of least fold cost below start (the first such on ties; the
 * loop's first edge when none is), skipping skip; *fold is the chosen
 * edge's fold when one was taken by its cost. */
mesh_edge* cheapest_fold(const mesh_face* face, const mesh_edge* skip, float start, Fold* fold) {
    // The loop must not be empty; the callers make sure of that. When no cost is below start,
    // *fold is left as it came, and its unset measured flag tells the caller that this edge is a
    // fallback.
    mesh_edge* chosen = face->loop->edge;
    float best = start;
    double fn[3];
    as_double(face->polygon->normal, fn);
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        if (e->edge == skip) continue;
        const Fold f = fold_of(e->edge, face, fn);
        // The strict comparison keeps the first edge on ties and also passes over a cost that is
        // not a number.
        if (f.cost < best) {
            best = f.cost;
            chosen = e->edge;
            *fold = f;
        }
    }
    return chosen;
}

} // namespace

float edge_fold_cost(const mesh_edge* edge, const mesh_face* face) {
    double fn[3];
    as_double(face->polygon->normal, fn);
    return fold_of(edge, face, fn).cost;
}

float edge_merge_cost(const mesh_edge* edge, const mesh_face* face) {
    return merge_cost(edge, face, nullptr);
}

mesh_edge* face_cheapest_edge(const mesh_face* face) {
    if (face->loop == nullptr) {
        app_info("No long edge in face!\n");
        return nullptr;
    }
    Fold fold;
    return cheapest_fold(face, nullptr, 1e25f, &fold);
}

// If no other edge qualifies, the fallback is the loop's first edge, which may be skip itself.
mesh_edge* face_cheapest_edge_except(const mesh_face* face, const mesh_edge* skip) {
    if (face->loop == nullptr) return nullptr;
    Fold fold;
    return cheapest_fold(face, skip, 1e26f, &fold);
}

mesh_edge* face_longest_edge(const mesh_face* face) {
    if (face->loop == nullptr) {
        app_info("No long edge in face!\n");
        return nullptr;
    }
    // Squared lengths have the same order as lengths, so no root is needed. If no edge has a
    // length above zero, the loop's first edge stands.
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
    // The defaults describe a face without edges: nothing to do and no claim to be chosen.
    mesh_edge* edge = nullptr;
    bool nuke = false;
    float cost = COST_NONE;
};

// The number of sharp edges picks the step. If all are sharp, the face is collapsed onto its
// longest edge; with none, or just one, it is merged across the cheapest fold; otherwise across
// the last smooth edge. A four-cornered face with two sharp edges takes the later of its two
// smooth ones. Costing and the step itself both go through here, so a stored cost stands for the
// step that would be taken while the surroundings are unchanged.
Choice classify(const mesh_face* face) {
    int sharp = 0, n = 0;
    mesh_edge *last_sharp = nullptr, *last_smooth = nullptr;
    double fn[3];
    as_double(face->polygon->normal, fn);
    for (const face_edge* e = face->loop; e != nullptr; e = e->next) {
        ++n;
        if (sharp_at(e, face, fn)) {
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
        // The height is weighted so that thin slivers go first: a height of 0.5 and an area of 4
        // cost 0.5 * 40 + 2 = 22, while a height of 0.1 with the same area costs 6.
        c.cost = face_height_over_edge(c.edge, face) * 40.0f + std::sqrt(face->area);
        return c;
    }
    Fold fold;
    if (sharp == 1)
        c.edge = cheapest_fold(face, last_sharp, 1e26f, &fold);
    else if (sharp == 0)
        c.edge = cheapest_fold(face, nullptr, 1e25f, &fold);
    else
        c.edge = last_smooth;
    // The last-smooth choice and a fallback edge carry no measured fold, so their merge cost is
    // measured from scratch.
    c.cost = merge_cost(c.edge, face, fold.measured ? &fold : nullptr);
    return c;
}

// Abandoned means the two faces were not joined, though the second may have been flipped by then.
// Broken means the joining stopped halfway, and the context is marked aborted.
enum class Merge { done, abandoned, broken };

} // namespace

void face_cost(decimation_context* c, mesh_face* face) {
    if (!alive(face)) return;
    face_set_cost(c, face, classify(face).cost);
}

// Faces whose cost is COST_NONE cannot pass the strict comparison, so the answer is null when no
// face may be chosen. The first of equally cheap faces wins.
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
    // The corner moved is the start of w, and prev_edge must be the edge of the entry before w, so
    // that both of the face's own edges at this corner are known.
    const mesh_point* p = face_edge_from(w);
    const float* pos = p->vertex->position;
    double n[3], pp[3];
    as_double(plane.normal, n);
    as_double(pos, pp);
    // The unmoved position is stored before the early return, so the caller has a usable point
    // even when the answer is false.
    std::memcpy(out, pos, sizeof(float) * 3);
    const double dist = vdot(n, pp) - plane.d;
    if (std::fabs(dist) < 0.0002) return false;
    double q0[3];
    // The foot of the perpendicular on the plane, which is the whole answer for a corner where no
    // further edges meet.
    for (int i = 0; i < 3; ++i) q0[i] = pp[i] - dist * n[i];
    double result[3] = {q0[0], q0[1], q0[2]};
    // Where other edges meet, the corner should slide along the neighbouring surface and not just
    // straight down. The line from the mean of the neighbours' far ends through the corner stands
    // for that surface.
    if (p->edge_count > 2) {
        double m[3] = {0, 0, 0};
        double taken = 0;
        for (const point_edge* r = p->edges; r != nullptr; r = r->next) {
            const mesh_edge* e = r->edge;
            if (e == w->edge || e == prev_edge || e->faces == nullptr) continue;
            double fn[3];
            as_double(e->faces->face->polygon->normal, fn);
            // An edge whose first face looks away from the plane, or stands almost upright on it,
            // says nothing useful about the slope here.
            if (vdot(fn, n) < 0.004) continue;
            const float* o = (e->first == p ? e->second : e->first)->vertex->position;
            for (int i = 0; i < 3; ++i) m[i] += o[i];
            taken += 1;
        }
        if (taken > 0.004) {
            for (double& x : m) x /= taken;
            double r[3];
            for (int i = 0; i < 3; ++i) r[i] = pp[i] - m[i];
            // Scaling r does not move the point where the line meets the plane, because t makes up
            // for it. It matters for the 0.2 test below: a corner farther than a fifth of the
            // area's root from the mean is judged by the line's slope alone, a nearer one by its
            // actual height over the mean.
            if (vdot(r, r) > 0.04 * area) {
                const double l = vlen(r);
                for (double& x : r) x /= l;
            }
            const double nr = vdot(n, r);
            // A line nearly parallel to the plane would meet it far away, so the plain foot is
            // kept.
            if (std::fabs(nr) > 0.2) {
                const double t = (plane.d - vdot(n, m)) / nr;
                // One part foot, two parts line hit: with the foot at x = 0 and the hit at x = 3
                // the corner goes to x = 2. Both points lie on the plane, so their mean does too.
                for (int i = 0; i < 3; ++i) result[i] = (q0[i] + 2.0 * (m[i] + t * r[i])) * 0.333333333;
            }
        }
    }
    for (int i = 0; i < 3; ++i) out[i] = (float)result[i];
    return true;
}

/* Projects the face's corners onto the plane into out (room for every
 * corner); ZIZpoints_plane's verdict on the projected points. */
static int face_project_points(const mesh_face* face, const mesh_plane& plane, mesh_points& out) {
    // The outline is closed, so the entry before the first one is the last. Vertices are not
    // written during the walk, and each corner is therefore projected from positions that are
    // still unchanged.
    const mesh_edge* prev = face_last_edge(face);
    int n = 0;
    for (const face_edge* w = face->loop; w != nullptr; w = w->next, ++n) {
        point_project(w, prev, face->area, plane, out.at((std::size_t)n));
        prev = w->edge;
    }
    float normal[3];
    return ZIZpoints_plane(out.points(), n, normal);
}

// The positions must be in loop order for the loop as it is now, so nothing may be collapsed
// between projecting and storing. The vertices are shared, and neighbouring faces change shape
// along with this one.
static void face_store_points(const mesh_face* face, const mesh_points& positions) {
    std::size_t i = 0;
    for (const face_edge* w = face->loop; w != nullptr; w = w->next, ++i)
        std::memcpy(face_edge_from(w)->vertex->position, positions.at(i), sizeof(float) * 3);
}

/* ---- Repairs ------------------------------------------------------------------- */

static bool face_remove_concave(decimation_context* c, mesh_face* f);

// Looks for a point with exactly two edges, both lying between this face and the same neighbour.
// Such a point merely divides one border in two and can go. False means the face did not survive.
static bool face_remove_shared_vertices(decimation_context* c, mesh_face* f) {
restart:
    if (!alive(f)) return false;
    // Each entry's twin is the next entry's twin before it.
    const mesh_face* twin_before = f->loop != nullptr ? edge_twin_face(f, loop_last(f)->edge) : nullptr;
    for (face_edge* w = f->loop; w != nullptr; w = w->next) {
        const mesh_face* twin = edge_twin_face(f, w->edge);
        const mesh_face* before = twin_before;
        twin_before = twin;
        if (twin == nullptr || twin != before) continue;
        if (face_edge_from(w)->edge_count != 2) continue;
        // Fetched before the collapse, which may take the entry w away.
        mesh_point* end = face_edge_to(w);
        collapse_entry(c, w, true);
        if (!alive(f)) {
            point_queue_faces(c, end);
            return false;
        }
        // The collapse changed the loop and perhaps the neighbours, so neither w nor the
        // remembered twin can be used further.
        goto restart;
    }
    return true;
}

static bool face_tidy(decimation_context* c, mesh_face* f);

/* The ending shared by the tidy's collapses: false (after queueing around
 * the surviving point) when the face went. */
static bool collapse_and_check(decimation_context* c, mesh_face* f, const face_edge* w, bool remove_start) {
    // Read before the collapse, because w may not exist afterwards.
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

// Walks the outline once, adding up the signed turns at its corners. Short edges and nearly
// straight corners are collapsed, and after each collapse the walk begins again from the new loop.
// True means the face is still there; false means it is gone and must not be used.
static bool face_tidy(decimation_context* c, mesh_face* f) {
    for (;;) {
        if (!face_still_there(c, f)) return false;
        double n[3];
        as_double(f->polygon->normal, n);
        const double A = f->area;
        const face_edge* w1 = f->loop;
        double e[3];
        vsub(face_edge_to(w1)->vertex->position, face_edge_from(w1)->vertex->position, e);
        // The limit grows with the face: for a square of side 10 the squared length must reach 2,
        // so edges shorter than about 1.41 are collapsed. Testing this before the division also
        // keeps tiny lengths out of the unit vectors.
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
            // 0.02 radians is a little over one degree. The point must have just two edges, since
            // a point where more meet is a corner for other faces even if it looks straight here.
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
        // The turn at the loop's first point needs the direction of the last edge, so it is
        // measured after the walk.
        vcross(e_prev, e_first, cr);
        const double angle = angle_from_sin_cos(vdot(n, cr), vdot(e_first, e_prev));
        if (std::fabs(angle) < 0.02 && face_edge_from(w1)->edge_count == 2) {
            if (!collapse_and_check(c, f, w1, true)) return false;
            continue;
        }
        total += angle;
        // An outline that goes round once turns by 2 pi: a square makes four turns of pi/2. Dents
        // cancel out, as their turns are negative, but a figure of eight adds up to about 0 and is
        // handed on.
        if (std::fabs(total - 6.283185307178) <= 0.1) return true;
        app_info("total angle is not 360\n");
        return face_remove_concave(c, f);
    }
}

// A corner is concave when its turn, measured about the face's normal, is negative. An edge
// joining two concave corners is collapsed and the outline examined again; a concave corner
// standing alone is left as it is. Each repeat follows a collapse, so the outline keeps shrinking.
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
            // The corner before this one was concave too, so recorded is the edge that joins the
            // two.
            if (angle < 0 && prev_concave) {
                collapse_recorded = true;
                break;
            }
            if (angle < 0) {
                recorded = w->edge;
                // The midpoint is kept for the case where the last edge turns out to join two
                // concave corners across the loop's end.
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
            // The second end is removed, so the first is the point to queue around should the face
            // go. Unlike in the closing case below, it keeps its position.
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
        // The closing corner is the start of w1. If it is not concave, no pair remains, because
        // pairs inside the loop were caught by the walk.
        if (!(angle < 0)) return true;
        // The concave corner at the end of w1 pairs with the closing one, so w1's own edge joins
        // them. Otherwise the last edge does, if the corner at its start was concave.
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
        // The surviving end is moved to the middle before the other end is merged into it, so the
        // dent is shared between both.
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

// Projects the corners onto the plane, then repairs what the move spoiled. A verdict of 0 on the
// points earns a tidy and a second try; if that fails as well, the face is collapsed onto its
// longest edge. False tells the caller to leave the face alone.
static bool face_flatten(decimation_context* c, mesh_face* f, const mesh_plane& plane) {
    int cls;
    {
        mesh_points out((std::size_t)entries_of(f));
        cls = face_project_points(f, plane, out);
        face_store_points(f, out);
    }
    face_normal(f);
    face_area(f);
    if (cls == 0) {
        if (!face_tidy(c, f)) return false;
        // The tidy may have removed corners and moved others, so both the buffer's size and the
        // projection are taken anew.
        mesh_points out((std::size_t)entries_of(f));
        cls = face_project_points(f, plane, out);
        if (cls == 0) {
            // The neighbours are queued before the collapse, while the face's loop can still lead
            // to them.
            face_queue_faces(c, f);
            face_nuke(c, f, face_longest_edge(f));
            return false;
        }
        face_store_points(f, out);
        face_normal(f);
        face_area(f);
    }
    if (!face_tidy(c, f)) return false;
    // The tidy may have changed the outline again, and the neighbours should be queued with the
    // final normal and area in place.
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
    // A plane's d is the dot product of its normal with a point on it, here the centroid. The face
    // keeps the normal it has, which must therefore be up to date.
    plane.d = (double)plane.normal[0] * centroid[0] + (double)plane.normal[1] * centroid[1] +
              (double)plane.normal[2] * centroid[2];
    return face_flatten(c, f, plane);
}

static bool face_flatten_average(decimation_context* c, mesh_face* f) {
    float mean[3];
    face_vertex_average(mean, f);
    // The normal is refreshed before the plane is made from it; d then puts the plane through the
    // mean of the corners.
    face_normal(f);
    face_area(f);
    mesh_plane plane;
    std::memcpy(plane.normal, f->polygon->normal, sizeof plane.normal);
    plane.d = (double)plane.normal[0] * mean[0] + (double)plane.normal[1] * mean[1] + (double)plane.normal[2] * mean[2];
    return face_flatten(c, f, plane);
}

// Installed as the context's repair routine. The topology is repaired first and the shape
// afterwards, and a false from either removal ends the work because the face may be gone. A face
// that is not warped just gets a fresh normal and area.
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
        // The previous collapse may have taken the face, the anchor or the target entry, so all
        // three are checked before they are followed.
        if (!alive(f) || !in_loop(f, anchor) || !in_loop(f, u)) return;
        face_edge* w = loop_next(f, anchor);
        if (w == u) return;
        // Read before the collapse: a face that had three corners is used up by it and must not be
        // looked at again.
        const int before = f->polygon->count;
        if (!second_phase) {
            const float* s = face_edge_from(w)->vertex->position;
            // The first corner examined is Q itself, so for an edge with length the second phase
            // begins at once with the entry after the edge as anchor. In an outline P Q R S, R is
            // then merged into S, which leaves a triangle, and S into P, which uses up the face.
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
    // An edge freed along with the face has no neighbours left to queue.
    if (e->node == nullptr) return;
    edge_queue_faces(c, e);
    // Repairs run before costing, so costs are taken from faces in their repaired shape.
    fix_list_drain(c);
    eval_list_drain(c);
}

// Joins B to A across E: match the winding, bring both faces onto one plane, move B's entries into
// A's loop, drop the shared edge, then repair A and drain the queues. B is freed once the splice
// is complete; A itself may vanish in the repairs, so the caller must check it.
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
            // The two loops must run along the shared edge in opposite directions, or the joined
            // outline would double back. If they do not, B is flipped once and its loop searched
            // again from the start.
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
        // The larger face has more say: areas 3 and 1 give weights 0.75 and 0.25. Two faces
        // without area count half each, which avoids a division by zero.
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
        mesh_points pa((std::size_t)entries_of(A)), pb((std::size_t)entries_of(B));
        // Both faces are projected before either is stored. They share the corners of E, and
        // storing A first would change the positions B is projected from.
        face_project_points(A, plane, pa);
        face_project_points(B, plane, pb);
        face_store_points(A, pa);
        face_store_points(B, pb);
    }

    // Splice B's loop into A's in place of the shared edge.
    face_edge* before_a = nullptr;
    // The list is linked one way, so the entry before the shared one has to be searched for. Null
    // means the shared entry came first.
    for (face_edge* w = A->loop; w != a_entry; w = w->next) before_a = w;
    if (before_a == nullptr)
        A->loop = a_entry->next;
    else
        before_a->next = a_entry->next;
    --A->polygon->count;
    // The list belongs to the context and is reused from merge to merge, so it must be emptied
    // here.
    std::vector<face_edge*>& moving = c->moving;
    moving.clear();
    // Gathered beforehand because relinking changes the loop being walked. Starting after the
    // shared entry keeps the outline in order: A's a1 E a2 and B's E b1 b2 become a1 b1 b2 a2.
    for (face_edge* w = loop_next(B, b_entry); w != b_entry; w = loop_next(B, w)) moving.push_back(w);
    face_edge* at = before_a;
    for (face_edge* w : moving) {
        // The edge's own list of faces must follow the entry, so the record naming B is found here
        // and pointed at A.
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
        // With no entry before it, the first moved entry becomes the head of A's loop; the others
        // are hung behind the one moved last.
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
    // The shared entry is the last one left in B, whose loop is now empty and can be freed.
    loop_unlink(B, b_entry);
    --B->polygon->count;

    edge_remove_face(E, A);
    // A false answer is taken to mean that no face is left on the edge, which is then detached
    // from its points and freed. If further faces meet there, the edge stays.
    if (!edge_remove_face(E, B)) {
        edge_unlink_points(E);
        edge_free(c, E);
    }
    face_free(c, B);

    // The ends of the former shared edge may now lie between the same two faces, so that is
    // cleaned up first. Each repair can use up A, hence the nesting: the next step runs on a face
    // that is still there.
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
    // Done whether or not A survived, since the repairs may have queued its neighbours.
    fix_list_drain(c);
    eval_list_drain(c);
    return Merge::done;
}

static void face_merge_best(decimation_context* c, mesh_face* f) {
    // The choice is made afresh, because the stored cost does not say which edge or which step it
    // came from.
    const Choice choice = classify(f);
    if (choice.edge == nullptr) {
        // Takes a face without edges out of the running, so that it is not picked again straight
        // away.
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

// True says that a step was tried, not that a face was freed; the caller compares the face count
// to find that out.
bool face_least_cost(decimation_context* c) {
    mesh_face* f = face_cheapest(c);
    if (f == nullptr) return false;
    face_merge_best(c, f);
    return true;
}

/* ---- The decimation ------------------------------------------------------------ */

decimation_context* decimation_begin(polylist* pl) {
    // The braces clear the fields that are not given a value of their own. The vertices and
    // polygons still belong to the polylist, which must outlive the context.
    auto* c = new decimation_context{};
    c->vertices = pl->vertices;
    c->polygons = pl->polygons;
    c->fix_fn = face_fix;
    c->cost_fn = face_cost;
    c->points = point_set_make(c, pl->vertices);
    app_info("Point list made\n");
    // Both failures share one exit, so point_set_free also runs when no point set was made.
    if (c->points == nullptr || !make_edge_face(c)) {
        point_set_free(c);
        delete c;
        return nullptr;
    }
    app_info("Edges and faces made\n");
    return c;
}

// Consumes the context, which must not be used afterwards. An aborted decimation is discarded and
// not written back, and the answer tells the caller which of the two happened.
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

// Takes the cheapest step over and over until about count faces have gone. A step may free more
// than one face, so the result can end below the target.
bool tolvan6_decimate(polylist* pl, int count) {
    if (pl == nullptr) return false;
    decimation_context* c = decimation_begin(pl);
    if (c == nullptr) return false;
    // The check only reports, and only where reports are shown.
    if (app_verbose()) faces_check(c);
    app_info(" Decimate!\n");
    // With 100 faces and a count of 30 the target is 70. With 6 faces and a count of 5 it would be
    // 1 and is raised to 4. A mesh already at or below its target takes no step but still goes
    // through decimation_end.
    int target = c->face_count - count;
    if (count <= 0) target = c->face_count;  // also keeps a huge negative count from overflowing
    if (target < 4) target = 4;
    int fruitless = 0;
    while (target < c->face_count && !c->aborted) {
        const int before = c->face_count;
        // Noted before the step, so that a face set aside can be told from a step that changed
        // nothing.
        const std::size_t choosable = c->heap.size();
        if (!face_least_cost(c)) break;  // no face can be taken
        // A step that set its face aside shrank the choice, so those end by
        // themselves; any other step that frees nothing may repeat itself.
        if (c->face_count < before)
            fruitless = 0;
        else if (c->heap.size() >= choosable && ++fruitless >= FRUITLESS_MAX)
            break;
        // The value reported is the number of faces gone so far: with 100 faces, a count of 30 and
        // 90 faces left, it is 30 - (90 - 70) = 10.
        mesh_progress(0, 0, "Decimating...", (float)count, 0, (float)(count - (c->face_count - target)), 66, 33);
    }
    return decimation_end(c);
}
