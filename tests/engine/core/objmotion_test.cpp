// Object motion and hierarchy: moves in each frame checked against an
// independent rotation formula on a hand-built cube (vertices as the getters
// report them, position, pivot, box corners and axes), descendants carried
// by a moving parent, the links and their cycle test, the handle, the
// re-orientation of the own axes, sensor motion from hand-filled records,
// the invalid-quaternion refusals, the moved-check and the view test.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/objmotion.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/services.h"
#include "core/viewstate.h"
#include "cube_fixture.h"
#include "ziz.h"
#include "../report_capture.h"
#include "../../lattice_cases.h"

namespace {

// The literal carries more digits than a float keeps, so the cosine of kPi / 2 comes out tiny but
// not zero. Results after right-angle turns are therefore compared within kEps and not for
// equality.
constexpr float kPi = 3.14159265358979f;
// Absolute tolerance in world units. Floats near 5 are spaced about 5e-7 apart, so this leaves
// room for the rounding of several chained turns at the small coordinates used here, but not for
// cases moved hundreds of units out.
constexpr float kEps = 2e-5f;

using Vec = std::array<float, 3>;

// A rotation by `angle` (right hand, counter-clockwise seen from the tip of
// the unit axis) about `axis` through `centre`, then a shift: the reference
// the engine's results are compared with. Written with Rodrigues' formula,
// not with the engine's quaternions.
struct Step {
    // Must have unit length, since Apply uses it as given and a longer axis would stretch the
    // result.
    Vec axis;
    float angle;
    // Has no effect when the angle is 0: the point minus the centre plus the centre gives the
    // point back, so pure translations fill in an arbitrary axis and a zero centre.
    Vec centre;
    // Added after the turn and in world axes, so one Step can state a rotation followed by a
    // translation.
    Vec shift;
};

// Sums v cos + (k x v) sin + k (k . v)(1 - cos), with v measured from the centre. Example: the
// point (2, 2, 3) turned +90 degrees about z through (1, 2, 3) has v = (1, 0, 0) and k x v = (0,
// 1, 0), so it lands on (1, 3, 3).
Vec Apply(const Step& s, const Vec& p) {
    Vec v = {p[0] - s.centre[0], p[1] - s.centre[1], p[2] - s.centre[2]};
    const Vec& k = s.axis;
    float c = std::cos(s.angle), si = std::sin(s.angle);
    float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    Vec cross = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    Vec out;
    for (int i = 0; i < 3; i++)
        out[i] = s.centre[i] + v[i] * c + cross[i] * si + k[i] * dot * (1 - c) + s.shift[i];
    return out;
}

// Runs the steps first to last, each on the result of the one before. Axes and centres are thus
// world values at the time of their step, not in the object's own axes. An empty list returns the
// point unchanged, which is how the tests state that nothing moved.
Vec ApplyAll(const std::vector<Step>& steps, Vec p) {
    for (const Step& s : steps)
        p = Apply(s, p);
    return p;
}

// The direction part of the steps (no centre, no shift).
Vec Turn(const std::vector<Step>& steps, Vec d) {
    // Centre and shift are zeroed because a direction has no place: own x stays (1, 0, 0) however
    // far the object is translated.
    for (const Step& s : steps)
        d = Apply({s.axis, s.angle, {0, 0, 0}, {0, 0, 0}}, d);
    return d;
}

// Uses non-fatal checks, so a mismatch in one component still lets the other two and the rest of
// the test report. The label goes into the trace because the same helper compares many quantities
// in one test.
void ExpectVec(const float* got, const Vec& want, const char* what, float eps = kEps) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got[0], want[0], eps);
    EXPECT_NEAR(got[1], want[1], eps);
    EXPECT_NEAR(got[2], want[2], eps);
}

// The engine's quaternion for a turn by angle about a unit axis.
std::array<float, 4> Quat(const Vec& axis, float angle) {
    // The vector part takes the sine of the negated half angle, the opposite sign to the common
    // convention. +90 degrees about z gives (0, 0, -0.7071, 0.7071); with the sign flipped, the
    // expected turns in this test would run the other way.
    float s = std::sin(-angle / 2);
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2)};
}

const Vec kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};

// Fixture that owns the test objects and brackets each test with resets of the shared polygon and
// view state. The view tests write through the pointer from _ZIZview_state, so without the resets
// their planes and eye would carry over into a later test.
class ObjMotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZview_reset();
    }
    void TearDown() override {
        for (ZIZobject* o : objects_)
            _ZIZobject_free(o);
        _ZIZpoly_reset();
        _ZIZview_reset();
    }
    // The fixture keeps the pointer and frees the object in TearDown, so a test must not free it
    // itself. Growth of the vector moves just the stored pointers, so cubes handed out earlier
    // stay valid.
    ZIZobject* Cube(float half, const Vec& centre) {
        objects_.push_back(cube::Make(half, centre.data()));
        return objects_.back();
    }
    // Checks every stored vertex (as the getters report it), the box corners,
    // the position, the pivot and the three own axes against the reference.
    void ExpectMoved(ZIZobject* o, const std::vector<Step>& steps, float half, const Vec& centre,
                     const Vec& pivot) {
        // Half, centre and pivot describe the cube as it was built, before any step; the steps
        // carry them to where they should be now. A caller that has moved the object several times
        // passes the whole chain, not the last move.
        std::vector<Vec> world = cube::WorldCorners(o);
        // The loop below indexes eight corners, so a wrong count has to stop here. The assertion
        // leaves this helper alone; the calling test carries on.
        ASSERT_EQ(world.size(), 8u);
        for (int i = 0; i < 8; i++) {
            SCOPED_TRACE("corner " + std::to_string(i));
            // One expected point serves both the polygon vertex and the box corner, so the two
            // must share the same corner numbering and must move together. A move that turned the
            // geometry but left the box behind fails on the second check.
            Vec want = ApplyAll(steps, cube::Corner(i, half, centre.data()));
            ExpectVec(world[i].data(), want, "vertex");
            ExpectVec(o->corners[i], want, "box corner");
        }
        float got[3];
        ZIZobject_getposition(o, got);
        ExpectVec(got, ApplyAll(steps, centre), "position");
        ZIZobject_getpivot(o, got, ZIZ_FRAME_WORLD);
        ExpectVec(got, ApplyAll(steps, pivot), "pivot");
        for (s16 axis = 0; axis < 3; axis++) {
            Vec e = {0, 0, 0};
            e[axis] = 1;
            // The axes go through Turn, not ApplyAll, as they are directions. Checking all three
            // also catches a wrong roll that the position alone would not show.
            ZIZobject_getaxis(o, axis, got);
            ExpectVec(got, Turn(steps, e), ("axis " + std::to_string(axis)).c_str());
        }
    }
    std::vector<ZIZobject*> objects_;
};

// ---- Moves in each frame --------------------------------------------------

struct MoveCase {
    const char* id;
    // Also handed to ExpectMoved as the starting pivot, so a case states where the pivot began and
    // the steps must account for where it ends.
    Vec pivot; // set (world) before acting
    std::function<void(ZIZobject*)> act;
    // World-space steps equal to what act does. An empty list requires the cube to end exactly as
    // built, within the tolerance.
    std::vector<Step> expected;
};

TEST_F(ObjMotionTest, MovesInEachFrameCarryTheGeometry) {
    const Vec c0 = {1, 2, 3};
    // Two units from the centre along z, so a turn about it also displaces the cube. With +90
    // about x the centre's offset (0, 0, 2) becomes (0, -2, 0), taking the centre from (1, 2, 3)
    // to (1, 0, 1).
    const Vec off = {1, 2, 1}; // a pivot away from the centre
    const auto q90z = Quat(kZ, kPi / 2);
    const Vec aside = {3, 2, 3};
    const std::vector<MoveCase> cases = {
        {"translate in world axes",
         c0,
         [](ZIZobject* o) {
             const float t[3] = {1, -2, 0.5f};
             ZIZobject_translate(o, t, ZIZ_FRAME_WORLD);
         },
         {{kZ, 0, {0, 0, 0}, {1, -2, 0.5f}}}},
        {"rotate +90 about world z turns local x onto +y",
         c0,
         [](ZIZobject* o) { ZIZobject_rotate(o, 2, kPi / 2, ZIZ_FRAME_WORLD); },
         {{kZ, kPi / 2, c0, {0, 0, 0}}}},
        {"translate along own z after +90 about y goes along world x",
         c0,
         [](ZIZobject* o) {
             ZIZobject_rotate(o, 1, kPi / 2, ZIZ_FRAME_WORLD);
             const float t[3] = {0, 0, 1};
             ZIZobject_translate(o, t, ZIZ_FRAME_OWN);
         },
         {{kY, kPi / 2, c0, {0, 0, 0}}, {kZ, 0, {0, 0, 0}, {1, 0, 0}}}},
        {"rotate about own x after +90 about y",
         c0,
         [](ZIZobject* o) {
             ZIZobject_rotate(o, 1, kPi / 2, ZIZ_FRAME_WORLD);
             ZIZobject_rotate(o, 0, -kPi / 3, ZIZ_FRAME_OWN);
         },
         // Own x is world -z after the first turn.
         {{kY, kPi / 2, c0, {0, 0, 0}}, {{0, 0, -1}, -kPi / 3, c0, {0, 0, 0}}}},
        {"rotate about a pivot away from the centre",
         off,
         [](ZIZobject* o) { ZIZobject_rotate(o, 0, kPi / 2, ZIZ_FRAME_WORLD); },
         {{kX, kPi / 2, off, {0, 0, 0}}}},
        {"setorientation turns the position round the pivot",
         off,
         [](ZIZobject* o) {
             const auto q = Quat(kX, kPi / 2);
             ZIZobject_setorientation(o, q.data());
         },
         {{kX, kPi / 2, off, {0, 0, 0}}}},
        {"rotatepoint about a point beside the object",
         c0,
         [&](ZIZobject* o) {
             ZIZobject_rotatepoint(o, q90z.data(), aside.data(), ZIZ_FRAME_WORLD);
         },
         {{kZ, kPi / 2, aside, {0, 0, 0}}}},
        {"rotatepoint with a valid rotation of length 2",
         c0,
         [&](ZIZobject* o) {
             // Turning a vector by a quaternion of length 2 without normalising would multiply
             // distances by 4, the square of the length. The expected step is the same pure turn
             // as in the unit case, so the length must be divided out.
             const float q2[4] = {2 * q90z[0], 2 * q90z[1], 2 * q90z[2], 2 * q90z[3]};
             ZIZobject_rotatepoint(o, q2, aside.data(), ZIZ_FRAME_WORLD);
         },
         {{kZ, kPi / 2, aside, {0, 0, 0}}}},
        {"setposition",
         c0,
         [](ZIZobject* o) {
             // From (1, 2, 3) the move to (5, 5, 5) is the shift (4, 3, 2), and the pivot has to
             // travel by the same amount.
             const float p[3] = {5, 5, 5};
             ZIZobject_setposition(o, p);
         },
         {{kZ, 0, {0, 0, 0}, {4, 3, 2}}}},
        {"resetorientation undoes turns about the pivot",
         c0,
         [](ZIZobject* o) {
             ZIZobject_rotate(o, 2, kPi / 3, ZIZ_FRAME_WORLD);
             ZIZobject_rotate(o, 0, 0.4f, ZIZ_FRAME_OWN);
             ZIZobject_resetorientation(o);
         },
         {}},
        {"alignaxis points own x along +y",
         c0,
         [](ZIZobject* o) {
             // Own x goes from (1, 0, 0) to (0, 0, 1) by the first expected step and to (0, 1, 0)
             // by the second. A single +90 turn about z would also point x at +y but would leave
             // own z at world z instead of world -x, so the route taken matters to the other two
             // axes.
             const float d[3] = {0, 2, 0}; // not unit: scaled first
             ZIZobject_alignaxis(o, 0, d);
         },
         // Heading of x undone (-90 about y), then z lifted onto y (-90 about x).
         {{kY, -kPi / 2, c0, {0, 0, 0}}, {kX, -kPi / 2, c0, {0, 0, 0}}}},
        {"a record with an unusable rotation moves nothing",
         c0,
         [](ZIZobject* o) {
             // The record also holds a translation of one unit along x, and the empty expectation
             // shows that it is dropped together with the rotation. ZIZobject_setrecord behaves
             // differently: it places the object even when the rotation is refused.
             const ZIZpose m = {{1, 0, 0}, {0, 0, 0, 0.001f}};
             ZIZobject_move(o, &m, ZIZ_FRAME_WORLD);
         },
         {}},
        {"setrecord on the pivot",
         c0,
         [](ZIZobject* o) {
             const auto q = Quat(kY, kPi / 2);
             ZIZpose pose = {{0, 0, 0}, {q[0], q[1], q[2], q[3]}};
             ZIZobject_setrecord(o, &pose);
         },
         {{kY, kPi / 2, c0, {-1, -2, -3}}}},
        {"setrecord off the pivot turns, then places",
         off,
         [](ZIZobject* o) {
             const auto q = Quat(kY, kPi / 2);
             // The pivot ends at (-2, 0, 0): the turn leaves it at (1, 2, 1) and the placing
             // shifts it by (-3, -2, -1). It stays two units from the position, as it was at the
             // start.
             ZIZpose pose = {{0, 0, 0}, {q[0], q[1], q[2], q[3]}};
             ZIZobject_setrecord(o, &pose);
         },
         // The turn about the pivot carries the centre to (3, 2, 1); the
         // placing then brings it to the origin.
         {{kY, kPi / 2, off, {-3, -2, -1}}}},
    };
    // A fresh cube for each case keeps the moves from adding up. The pivot has to be set before
    // act runs, because the turns are taken about it.
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = Cube(1, c0);
        ZIZobject_setpivot(o, c.pivot.data(), ZIZ_FRAME_WORLD);
        c.act(o);
        ExpectMoved(o, c.expected, 1, c0, c.pivot);
    }
}

TEST_F(ObjMotionTest, FramesOtherThanOwnAndViewActAsWorld) {
    for (s16 frame : {s16(1), s16(7), s16(-1)}) {
        SCOPED_TRACE(frame);
        ZIZobject* o = Cube(1, {0, 0, 0});
        // This first turn makes own and world axes differ: own z now lies along world x. If the
        // frame under test were taken as own, the next turn would run about world x and the
        // corners would not match.
        ZIZobject_rotate(o, 1, kPi / 2, ZIZ_FRAME_WORLD);
        ZIZobject_rotate(o, 2, kPi / 2, frame);
        ExpectMoved(o, {{kY, kPi / 2, {0, 0, 0}, {0, 0, 0}}, {kZ, kPi / 2, {0, 0, 0}, {0, 0, 0}}},
                    1, {0, 0, 0}, {0, 0, 0});
    }
}

// ---- Parents carry their children -----------------------------------------

TEST_F(ObjMotionTest, ParentCarriesDescendantsAboutItsOwnPivot) {
    ZIZobject* parent = Cube(1, {0, 0, 0});
    ZIZobject* child = Cube(0.5f, {3, 0, 0});
    ZIZobject* grandchild = Cube(0.25f, {6, 0, 0});
    // Links a chain of three, so a move of the top object has to pass through the child to reach
    // the grandchild.
    ZIZobject_attach(parent, child);
    ZIZobject_attach(child, grandchild);

    ZIZobject_rotate(parent, 2, kPi / 2, ZIZ_FRAME_WORLD);
    const float t[3] = {0, 0, 1};
    ZIZobject_translate(parent, t, ZIZ_FRAME_WORLD);

    // One step covers both calls, since the shift follows the turn. It applies unchanged to all
    // three objects because they turn about the parent's pivot at the origin: the child's centre
    // goes (3, 0, 0) to (0, 3, 0) to (0, 3, 1), the grandchild's ends at (0, 6, 1).
    const std::vector<Step> steps = {{kZ, kPi / 2, {0, 0, 0}, {0, 0, 1}}};
    {
        SCOPED_TRACE("parent");
        ExpectMoved(parent, steps, 1, {0, 0, 0}, {0, 0, 0});
    }
    {
        SCOPED_TRACE("child");
        ExpectMoved(child, steps, 0.5f, {3, 0, 0}, {3, 0, 0});
    }
    {
        SCOPED_TRACE("grandchild");
        ExpectMoved(grandchild, steps, 0.25f, {6, 0, 0}, {6, 0, 0});
    }

    // A child's own turn is about its own pivot and leaves the parent alone.
    ZIZobject_rotate(child, 2, kPi / 2, ZIZ_FRAME_WORLD);
    std::vector<Step> childsteps = steps;
    // The centre is where the child's pivot stands after being carried by the parent, not where it
    // was built. About it the grandchild swings from (0, 6, 1) to (-3, 3, 1).
    childsteps.push_back({kZ, kPi / 2, {0, 3, 1}, {0, 0, 0}});
    {
        SCOPED_TRACE("child after its own turn");
        ExpectMoved(child, childsteps, 0.5f, {3, 0, 0}, {3, 0, 0});
        ExpectMoved(grandchild, childsteps, 0.25f, {6, 0, 0}, {6, 0, 0});
        ExpectMoved(parent, steps, 1, {0, 0, 0}, {0, 0, 0});
    }

    // Once detached, the child no longer follows.
    EXPECT_EQ(ZIZobject_detach(parent, child), 1);
    ZIZobject_translate(parent, t, ZIZ_FRAME_WORLD);
    ExpectMoved(child, childsteps, 0.5f, {3, 0, 0}, {3, 0, 0});
}

// A record without a usable rotation carries no descendant: turning them
// by it would shrink them onto the parent's pivot.
TEST_F(ObjMotionTest, UnusableRotationCarriesNoDescendant) {
    struct Case {
        const char* id;
        std::function<void(ZIZobject*)> act;
    };
    const Case cases[] = {
        {"move with w below the tolerance",
         [](ZIZobject* o) {
             const ZIZpose m = {{1, 0, 0}, {0, 0, 0, 0.001f}};
             ZIZobject_move(o, &m, ZIZ_FRAME_WORLD);
         }},
        {"move with the zero quaternion in own axes",
         [](ZIZobject* o) {
             const ZIZpose m = {{1, 0, 0}, {0, 0, 0, 0}};
             ZIZobject_move(o, &m, ZIZ_FRAME_OWN);
         }},
        {"movechildren with the zero quaternion",
         [](ZIZobject* o) {
             const ZIZpose m = {{1, 0, 0}, {0, 0, 0, 0}};
             // Hands the record straight to the descendants without passing through
             // ZIZobject_move, so this path has to refuse the rotation on its own.
             ZIZobject_movechildren(o, o->pivot, &m);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* parent = Cube(1, {0, 0, 0});
        ZIZobject* child = Cube(0.5f, {3, 0, 0});
        ZIZobject_attach(parent, child);
        c.act(parent);
        ExpectMoved(parent, {}, 1, {0, 0, 0}, {0, 0, 0});
        // Neither the turn nor the translation (1, 0, 0) in the record may reach the child, so it
        // has to stand exactly where it was linked.
        ExpectMoved(child, {}, 0.5f, {3, 0, 0}, {3, 0, 0});
    }
}

// ---- Links and the cycle test ---------------------------------------------

int Count(const ZIZlistnode* list, const void* data) {
    // Compares pointers, and counts every match instead of stopping at the first, so a doubled
    // link shows up as 2. A null list gives 0.
    int n = 0;
    for (; list; list = list->next)
        n += list->data == data;
    return n;
}

TEST_F(ObjMotionTest, AttachRefusesSelfAndCyclesAnywhereBelow) {
    ZIZobject* a = Cube(1, {0, 0, 0});
    ZIZobject* b = Cube(1, {0, 0, 0});
    ZIZobject* c = Cube(1, {0, 0, 0});
    ZIZobject* d = Cube(1, {0, 0, 0});
    ZIZobject_attach(a, b);
    ZIZobject_attach(a, c); // c is first on a's list, b second
    ZIZobject_attach(c, d);

    struct Case {
        const char* id;
        ZIZobject* parent;
        ZIZobject* child;
    };
    const Case refused[] = {
        {"to itself", a, a},
        {"parent is a child of the child (first on its list)", c, a},
        {"parent is a child of the child (not first on its list)", b, a},
        {"parent is a grandchild of the child", d, a},
        {"null parent", nullptr, a},
        {"null child", a, nullptr},
    };
    for (const Case& r : refused) {
        SCOPED_TRACE(r.id);
        ZIZobject_attach(r.parent, r.child);
        // The refused links with a non-null child would all put a below something, so its parent
        // list has to stay clear of all four objects. Counts cannot be negative, so a zero sum
        // means that each is zero.
        EXPECT_EQ(Count(a->parents, b) + Count(a->parents, c) + Count(a->parents, d) +
                      Count(a->parents, a),
                  0);
        EXPECT_EQ(Count(a->children, a), 0);
    }
    // The function takes a list of children, not an object. Starting from a's list it must find d
    // two levels down, through c; an empty or null list gives 0.
    EXPECT_EQ(ZIZobject_isdescendant(a->children, d), 1);
    EXPECT_EQ(ZIZobject_isdescendant(b->children, d), 0);
    EXPECT_EQ(ZIZobject_isdescendant(nullptr, a), 0);

    // Twice the same pair: one node pair (the child would otherwise follow
    // each motion twice); the detach takes it.
    ZIZobject_attach(b, d);
    ZIZobject_attach(b, d);
    EXPECT_EQ(Count(b->children, d), 1);
    EXPECT_EQ(Count(d->parents, b), 1);
    EXPECT_EQ(ZIZobject_detach(b, d), 1);
    EXPECT_EQ(Count(b->children, d), 0);
    EXPECT_EQ(Count(d->parents, b), 0);
    // Linked again so that d has two parents, b and c, when ZIZobject_detachall is tried further
    // down.
    ZIZobject_attach(b, d);

    // Not linked: 0, nothing changes.
    EXPECT_EQ(ZIZobject_detach(b, c), 0);
    EXPECT_EQ(ZIZobject_detach(d, d), 0);
    EXPECT_EQ(Count(a->children, c), 1);

    // detachall leaves d on no list.
    EXPECT_EQ(ZIZobject_detachall(d), 1);
    EXPECT_EQ(d->parents, nullptr);
    EXPECT_EQ(Count(b->children, d) + Count(c->children, d), 0);
    EXPECT_EQ(ZIZobject_detachall(d), 0);
}

// A lattice of 60 levels, two objects a level, each the child of both
// objects of the level above, linked from the bottom up: the cycle test of
// every link meets the whole lattice below the child, reached by 2^depth
// chains. A test that followed every chain never ended here (a 28-level
// lattice took seconds); one that looks at each object once is done at once.
TEST_F(ObjMotionTest, CycleTestOnALatticeOfManyParents) {
    const int levels = LATTICE_LEVELS;
    std::vector<std::array<ZIZobject*, 2>> at(levels);
    for (auto& level : at)
        level = {Cube(1, {0, 0, 0}), Cube(1, {0, 0, 0})};
    for (int l = levels - 2; l >= 0; l--)
        for (ZIZobject* parent : at[l])
            for (ZIZobject* child : at[l + 1])
                ZIZobject_attach(parent, child);
    // Two children with two parents each make four links between neighbouring levels. This is
    // asserted because a lattice with missing links would have fewer chains and the cases below
    // would no longer exercise the full search.
    for (int l = 0; l + 1 < levels; l++)
        ASSERT_EQ(Count(at[l + 1][0]->parents, at[l][0]) + Count(at[l + 1][0]->parents, at[l][1]) +
                      Count(at[l + 1][1]->parents, at[l][0]) + Count(at[l + 1][1]->parents, at[l][1]),
                  4)
            << "level " << l;

    for (const lattice_link& c : LATTICE_LINKS) {
        SCOPED_TRACE(c.what);
        ZIZobject* parent = at[c.parent_level][c.parent_side];
        ZIZobject* child = at[c.child_level][c.child_side];
        // Asked before the attach, while the answer still describes the lattice the link would
        // join: 1 means the parent already lies below the child and the link would close a cycle.
        // Links that are made remain in place for the cases after them.
        EXPECT_EQ(ZIZobject_isdescendant(child->children, parent), c.made ? 0 : 1);
        ZIZobject_attach(parent, child);
        EXPECT_EQ(Count(parent->children, child), c.made ? 1 : 0);
        EXPECT_EQ(Count(child->parents, parent), c.made ? 1 : 0);
    }
    EXPECT_EQ(ZIZobject_isdescendant(at[0][0]->children, at[levels - 1][1]), 1);
    EXPECT_EQ(ZIZobject_isdescendant(at[levels - 1][0]->children, at[0][0]), 0);
}

// ---- Handle ----------------------------------------------------------------

TEST_F(ObjMotionTest, HandleBecomesThePositionAndTheTurningPoint) {
    const Vec c0 = {1, 2, 3};
    ZIZobject* o = Cube(1, c0);
    // With own x now along world +y, own and world readings of the handle offset differ: the world
    // offset (0, 2, 0) from the origin to the handle has to read as (2, 0, 0) in own axes.
    ZIZobject_rotate(o, 2, kPi / 2, ZIZ_FRAME_WORLD); // turned before the handle is set
    const std::vector<Step> before = {{kZ, kPi / 2, c0, {0, 0, 0}}};

    const Vec handle = {1, 4, 3};
    ZIZobject_sethandle(o, handle.data(), ZIZ_FRAME_WORLD);
    float got[3];
    ZIZobject_getposition(o, got);
    ExpectVec(got, handle, "position is the handle point");
    // The two getters part ways once a handle is set: the position follows the handle point while
    // this one keeps returning the origin, here the cube's centre.
    ZIZobject_gethandleposition(o, got);
    ExpectVec(got, c0, "handle position is the origin");
    ZIZobject_gethandleoffset(o, got, ZIZ_FRAME_OWN);
    ExpectVec(got, {2, 0, 0}, "offset in own axes (own x is world y)");
    std::vector<Vec> world = cube::WorldCorners(o);
    for (int i = 0; i < 8; i++)
        ExpectVec(world[i].data(), ApplyAll(before, cube::Corner(i, 1, c0.data())),
                  "setting a handle moves no vertex");

    // Turning with the pivot on the handle point swings the origin round it.
    ZIZobject_setpivot(o, handle.data(), ZIZ_FRAME_WORLD);
    // A half turn about the handle (1, 4, 3) takes the origin's offset (0, -2, 0) to (0, 2, 0), so
    // the origin moves from (1, 2, 3) to (1, 6, 3) while the handle point stays.
    ZIZobject_rotate(o, 2, kPi, ZIZ_FRAME_WORLD);
    std::vector<Step> after = before;
    after.push_back({kZ, kPi, handle, {0, 0, 0}});
    ZIZobject_gethandleposition(o, got);
    ExpectVec(got, ApplyAll(after, c0), "origin turned round the handle");
    ZIZobject_getposition(o, got);
    ExpectVec(got, handle, "handle point stays");
    world = cube::WorldCorners(o);
    for (int i = 0; i < 8; i++)
        ExpectVec(world[i].data(), ApplyAll(after, cube::Corner(i, 1, c0.data())),
                  "vertex after turn");

    // Offset given in own axes.
    ZIZobject* p = Cube(1, c0);
    const float offset[3] = {0, 0, 2};
    ZIZobject_sethandle(p, offset, ZIZ_FRAME_OWN);
    ZIZobject_getposition(p, got);
    ExpectVec(got, {1, 2, 5}, "own-axes offset");
    // In world terms the offset is read as a point of the object's frame,
    // whose origin is now the handle point.
    ZIZobject_gethandleoffset(p, got, ZIZ_FRAME_WORLD);
    ExpectVec(got, {1, 2, 7}, "offset as a world point");
    // The array still holds (1, 2, 7) from the previous call, so zeros prove that the function
    // wrote them. ZIZobject_getpivot differs here: with frame 2 it leaves the output alone.
    ZIZobject_gethandleoffset(p, got, 2);
    ExpectVec(got, {0, 0, 0}, "other frames give zero");
}

// ---- Own axes ---------------------------------------------------------------

TEST_F(ObjMotionTest, SetaxesKeepsTheGeometryAndRefitsTheBox) {
    const Vec c0 = {1, 2, 3};
    // The expectations are the same in both passes: the box is measured about the cube's centre
    // c0, even when the position has become the handle point.
    for (bool handle : {false, true}) {
        SCOPED_TRACE(handle ? "with a handle" : "without a handle");
        ZIZobject* o = Cube(1, c0);
        ZIZobject_rotate(o, 0, 0.3f, ZIZ_FRAME_WORLD);
        const std::vector<Step> turned = {{kX, 0.3f, c0, {0, 0, 0}}};
        if (handle) {
            const float h[3] = {0.5f, 0, 0};
            ZIZobject_sethandle(o, h, ZIZ_FRAME_OWN);
        }
        // An absolute orientation, not one added to the earlier turn. The box corners below are
        // expected at 45 degrees about z alone, with no trace of the 0.3 about x.
        const auto q = Quat(kZ, kPi / 4);
        ZIZobject_setaxes(o, q.data());

        std::vector<Vec> world = cube::WorldCorners(o);
        for (int i = 0; i < 8; i++)
            ExpectVec(world[i].data(), ApplyAll(turned, cube::Corner(i, 1, c0.data())),
                      "vertex stays");
        float axis[3];
        ZIZobject_getaxis(o, 0, axis);
        ExpectVec(axis, {std::sqrt(0.5f), std::sqrt(0.5f), 0}, "own x is the new axis");

        // Reference box: the vertices measured along the new axes (a turn
        // of -45 degrees about z about the centre), symmetric about it.
        Vec he = {0, 0, 0};
        // Takes the largest distance from the centre along each new axis. The turn of 0.3 widens
        // the cube's reach in world y and z to cos 0.3 + sin 0.3, about 1.251; along the new x and
        // y this becomes (1 + 1.251) / sqrt 2, about 1.592. The half extents are thus near (1.592,
        // 1.592, 1.251) and the radius near 2.575.
        for (const Vec& w : world) {
            Vec local = Apply({kZ, -kPi / 4, c0, {0, 0, 0}}, w);
            for (int i = 0; i < 3; i++)
                he[i] = std::max(he[i], std::fabs(local[i] - c0[i]));
        }
        ExpectVec(o->halfextents, he, "half extents along the new axes");
        EXPECT_NEAR(o->radius, std::sqrt(he[0] * he[0] + he[1] * he[1] + he[2] * he[2]), kEps);
        for (int n = 0; n < 8; n++) {
            SCOPED_TRACE("box corner " + std::to_string(n));
            // Bits 4, 2 and 1 of the corner number choose the plus side in x, y and z, so corner 5
            // is (+x, -y, +z). The corner is laid out along the new axes and then turned +45
            // degrees into the world.
            Vec k = {c0[0] + ((n & 4) ? he[0] : -he[0]), c0[1] + ((n & 2) ? he[1] : -he[1]),
                     c0[2] + ((n & 1) ? he[2] : -he[2])};
            ExpectVec(o->corners[n], Apply({kZ, kPi / 4, c0, {0, 0, 0}}, k), "corner");
        }
    }
}

// ---- Sensors ----------------------------------------------------------------

TEST_F(ObjMotionTest, SensorRecordsMoveTheObjectInTheirFrame) {
    struct Case {
        const char* id;
        s16 frame;
        Vec t;
        Vec rotaxis;
        float rotangle;
        Vec deviceaxis; // the sensor's last (absolute) orientation
        // Counts in the opposite sense to a turn of an object. Apply with +90 about y would take
        // (0, 0, 1) to (1, 0, 0), whereas the device-frame case expects the object to move by (-1,
        // 0, 0).
        float deviceangle;
        std::vector<Step> expected;
    };
    const Vec c0 = {0, 0, 0};
    const std::vector<Case> cases = {
        {"world frame translation", 1, {1, 0, 0}, kZ, 0, kY, 0, {{kZ, 0, c0, {1, 0, 0}}}},
        {"world frame turn", 1, {0, 0, 0}, kZ, kPi / 2, kY, 0, {{kZ, kPi / 2, c0, {0, 0, 0}}}},
        {"device frame: forward of a device turned +90 about y is world -x",
         0,
         {0, 0, 1},
         kZ,
         0,
         kY,
         kPi / 2,
         {{kZ, 0, c0, {-1, 0, 0}}}},
        {"device frame: an unturned device turns the object as it turns",
         0,
         {0, 0, 0},
         kX,
         kPi / 2,
         kY,
         0,
         {{kX, kPi / 2, c0, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZobject* o = Cube(1, c0);
        ZIZsensor sensor;
        std::memset(&sensor, 0, sizeof sensor);
        const auto q = Quat(c.rotaxis, c.rotangle);
        const auto a = Quat(c.deviceaxis, c.deviceangle);
        for (int i = 0; i < 3; i++)
            sensor.translation[i] = c.t[i];
        for (int i = 0; i < 4; i++)
            sensor.rotation[i] = q[i];
        for (int i = 0; i < 4; i++)
            sensor.lastorientation[i] = a[i];
        // The memset leaves all quaternions zero, which is no rotation at all; w = 1 makes this
        // one the identity.
        sensor.refquat[3] = 1;
        ZIZobject_addsensor(o, &sensor, c.frame);
        ZIZobject_updatesensors(o);
        ExpectMoved(o, c.expected, 1, c0, c0);
        // The object's list holds a pointer to this local sensor, and the object lives on until
        // TearDown. Removing the sensor before it goes out of scope keeps that list from pointing
        // at a dead variable.
        ZIZobject_removesensor(o, &sensor);
    }
}

TEST_F(ObjMotionTest, SensorsDoNotMoveARemovedObjectOrApplyANullRecord) {
    ZIZobject* o = Cube(1, {0, 0, 0});
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    // Identity rotations with a zero translation make the null record: there is nothing to apply,
    // so the position must compare equal to zero exactly.
    sensor.rotation[3] = 1;
    sensor.lastorientation[3] = 1;
    ZIZobject_addsensor(o, &sensor, ZIZ_FRAME_WORLD);
    ZIZobject_updatesensors(o); // null record
    EXPECT_EQ(o->pose.position[0], 0.0f);

    sensor.translation[0] = 2;
    o->flags |= ZIZ_OBJ_REMOVED;
    ZIZobject_updatesensors(o);
    EXPECT_EQ(o->pose.position[0], 0.0f);
    // The same record is tried again without the removed bit. That it now moves the object by 2
    // shows that the flag held it back before, not the record.
    o->flags = 0;
    ZIZobject_updatesensors(o);
    EXPECT_EQ(o->pose.position[0], 2.0f);
    ZIZobject_removesensor(o, &sensor);
}

TEST_F(ObjMotionTest, AddsensorKeepsOneNodeAndTakesTheLastFrame) {
    ZIZobject* o = Cube(1, {0, 0, 0});
    ZIZsensor sensor;
    std::memset(&sensor, 0, sizeof sensor);
    ZIZobject_addsensor(o, &sensor, 2);
    // The second call finds the sensor already listed, so it changes the frame from 2 to 1 and
    // adds no node. A second node would apply each record twice.
    ZIZobject_addsensor(o, &sensor, 1);
    EXPECT_EQ(Count(o->sensors, &sensor), 1);
    EXPECT_EQ(ZIZobject_getsensorframe(o), 1);
    ZIZobject_addsensor(o, &sensor, 3); // refused
    EXPECT_EQ(ZIZobject_getsensorframe(o), 1);
    ZIZobject_addsensor(o, nullptr, 0);
    EXPECT_EQ(ZIZobject_getsensorframe(o), 1);

    // Emptying the list keeps the removal and deletion bits.
    o->flags = ZIZ_OBJ_MOVED | ZIZ_OBJ_REMOVED;
    ZIZobject_removesensor(o, &sensor);
    EXPECT_EQ(o->sensors, nullptr);
    EXPECT_EQ(o->flags, ZIZ_OBJ_REMOVED);
    o->flags = 0;
}

// ---- Invalid quaternions -------------------------------------------------------

TEST_F(ObjMotionTest, InvalidQuaternionsAreRefusedWithTheirWarning) {
    const float bad[4] = {0, 0, 0, 0.001f};
    const float c[3] = {5, 0, 0};
    struct Case {
        // Must be spelled exactly as the function prints it, since the expected warning is built
        // from it.
        const char* op;
        std::function<void(ZIZobject*)> act;
    };
    const Case cases[] = {
        {"ZIZobject_setorientation", [&](ZIZobject* o) { ZIZobject_setorientation(o, bad); }},
        {"ZIZobject_rotatepoint", [&](ZIZobject* o) { ZIZobject_rotatepoint(o, bad, c, 1); }},
        {"ZIZobject_setaxes", [&](ZIZobject* o) { ZIZobject_setaxes(o, bad); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op);
        ZIZobject* o = Cube(1, {1, 2, 3});
        // Gives the object an orientation other than the identity, so a refusal that quietly reset
        // the pose would show up in the comparison.
        ZIZobject_rotate(o, 1, 0.5f, ZIZ_FRAME_WORLD);
        // A plain struct copy is enough, as the pose and corner values are what is compared. They
        // are matched byte for byte: a refused call must not even recompute them with fresh
        // rounding.
        ZIZobject before = *o;
        report_capture_stdout();
        k.act(o);
        EXPECT_EQ(report_captured_stdout(),
                  std::string("ZIZ Warning: Invalid quaternion passed to ") + k.op + ".\n");
        EXPECT_EQ(std::memcmp(&before.pose, &o->pose, sizeof o->pose), 0);
        EXPECT_EQ(std::memcmp(&before.geometrypose, &o->geometrypose, sizeof o->pose), 0);
        EXPECT_EQ(std::memcmp(before.corners, o->corners, sizeof o->corners), 0);
    }

    // A short but usable quaternion is valid and turns without scaling.
    ZIZobject* o = Cube(1, {1, 2, 3});
    ZIZobject_rotate(o, 1, 0.5f, ZIZ_FRAME_WORLD);
    // An identity of length 0.5. Accepting it has to undo the 0.5 turn about y and keep the cube's
    // size; used without normalising, it would shrink distances to a quarter.
    const float half[4] = {0, 0, 0, 0.5f};
    report_capture_stdout();
    ZIZobject_setorientation(o, half);
    EXPECT_EQ(report_captured_stdout(), "");
    ExpectMoved(o, {}, 1, {1, 2, 3}, {1, 2, 3});

    // setrecord on the pivot with an unusable rotation still places the
    // object and reports the rotation once.
    const ZIZpose pose = {{4, 4, 4}, {0, 0, 0, 0}};
    report_capture_stdout();
    ZIZobject_setrecord(o, &pose);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Invalid quaternion passed to ZIZobject_setorientation.\n");
    ExpectMoved(o, {{kZ, 0, {0, 0, 0}, {3, 2, 1}}}, 1, {1, 2, 3}, {1, 2, 3});
}

// ---- Place queries ----------------------------------------------------------------

TEST_F(ObjMotionTest, QueriesOfPlace) {
    ZIZobject* o = Cube(1, {1, 2, 3});
    ZIZobject_rotate(o, 2, kPi / 2, ZIZ_FRAME_WORLD);
    // Filled with nines so that the zeros expected for a bad axis or a null object can only come
    // from the call itself.
    float out[3] = {9, 9, 9};
    ZIZobject_getaxis(o, 3, out);
    ExpectVec(out, {0, 0, 0}, "axis 3");
    out[0] = 9;
    ZIZobject_getaxis(nullptr, 0, out);
    ExpectVec(out, {0, 0, 0}, "null object");

    const float p[3] = {2, 2, 3}; // one along world x, which is own -y after the turn
    ZIZobject_world2local(o, p, out);
    ExpectVec(out, {0, -1, 0}, "world2local");
    // Input and output are the same array, so all three components must be read before the first
    // is written.
    ZIZobject_local2world(o, out, out);
    ExpectVec(out, {2, 2, 3}, "local2world back, aliased");

    const float local[3] = {1, 0, 0};
    ZIZobject_setpivot(o, local, ZIZ_FRAME_OWN);
    ZIZobject_getpivot(o, out, ZIZ_FRAME_WORLD);
    ExpectVec(out, {1, 3, 3}, "pivot set in own axes");
    ZIZobject_getpivot(o, out, ZIZ_FRAME_OWN);
    ExpectVec(out, {1, 0, 0}, "pivot read in own axes");
    float untouched[3] = {7, 7, 7};
    ZIZobject_getpivot(o, untouched, 2);
    ExpectVec(untouched, {7, 7, 7}, "frame 2 leaves out untouched");
    ZIZobject_setpivot(o, p, 2);
    ZIZobject_getpivot(o, out, ZIZ_FRAME_WORLD);
    ExpectVec(out, {1, 3, 3}, "setpivot in frame 2 ignored");
}

// ---- Moved-check -------------------------------------------------------------------

TEST_F(ObjMotionTest, MovedCheckComparesPositionAndTurnButNotW) {
    ZIZobject* o = Cube(1, {0, 0, 0});
    _ZIZobject_notemoved(o);
    EXPECT_EQ(o->flags & ZIZ_OBJ_MOVED, 0);
    // With a zero vector part, w = -1 is the same orientation as w = 1, so this counts as no
    // motion.
    o->pose.orientation[3] = -1; // w alone is not compared
    _ZIZobject_notemoved(o);
    EXPECT_EQ(o->flags & ZIZ_OBJ_MOVED, 0);

    const float t[3] = {0, 0.5f, 0};
    ZIZobject_translate(o, t, ZIZ_FRAME_WORLD);
    EXPECT_EQ(o->flags & ZIZ_OBJ_MOVED, 0) << "moving does not set the bit by itself";
    _ZIZobject_notemoved(o);
    EXPECT_EQ(o->flags & ZIZ_OBJ_MOVED, ZIZ_OBJ_MOVED);
    // Noting also copies the current pose, w included, so the next check measures from here and
    // not from the pose at creation.
    EXPECT_EQ(std::memcmp(&o->notedpose, &o->pose, sizeof o->pose), 0);
}

// ---- View test -----------------------------------------------------------------------

TEST_F(ObjMotionTest, ViewTestAgainstTheFrameViewState) {
    struct Case {
        const char* id;
        s16 projection;
        Vec at;
        u8 boxstale;
        u8 result;
        // Left on the object by the test: 0 for in view, 1 for drawn because the box is stale, 2
        // for out of view. The returned value is 1 for both of the first two.
        u8 cullresult;
    };
    // Worked for radius 1, planes at 1 and 100 and tangents of 1. At z = -0.51 the sphere reaches
    // 0.49, short of the near plane; at 0.5 it reaches 1.5. At depth 10 the right edge falls at x
    // = 12, which is the half width 11 at the sphere's far side plus the radius. That is looser
    // than the exact distance to the slanted plane, which would put the limit near 11.41.
    const Case cases[] = {
        {"ahead", 1, {0, 0, 10}, 0, 1, 0},
        {"behind the near plane", 1, {0, 0, 0.5f - 1.01f}, 0, 0, 2},
        {"straddling the near plane", 1, {0, 0, 0.5f}, 0, 1, 0},
        {"beyond the far plane", 1, {0, 0, 102}, 0, 0, 2},
        {"off to the right", 1, {20, 0, 10}, 0, 0, 2},
        {"touching the right edge from outside", 1, {12, 0, 10}, 0, 0, 2},
        {"just inside the right edge", 1, {11.9f, 0, 10}, 0, 1, 0},
        {"below", 1, {0, -20, 10}, 0, 0, 2},
        {"stale box is always drawn", 1, {0, 0, -50}, 1, 1, 1},
        {"projection 3 ignores near and far", 3, {0, 0, 500}, 0, 1, 0},
        {"projection 2 uses the side planes", 2, {-20, 0, 10}, 0, 0, 2},
        {"projection 2 ahead", 2, {0, 0, 10}, 0, 1, 0},
    };
    _ZIZframeview* view = _ZIZview_state();
    view->hither = 1;
    view->yon = 100;
    view->htan = 1;
    view->vtan = 1;
    // 45-degree side planes, inward normals: left, right, lower, upper.
    const float s = std::sqrt(0.5f);
    // For projection 2 the centre (-20, 0, 10) gives 0.7071 * (-20 + 10), about -7.07, on the left
    // plane. That is further outside than the radius, so the object is rejected.
    const float planes[4][3] = {{s, 0, s}, {-s, 0, s}, {0, s, s}, {0, -s, s}};
    std::memcpy(view->sideplanes, planes, sizeof planes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        view->projection = c.projection;
        ZIZobject* o = Cube(1, c.at);
        // The sphere round a cube of half extent 1 has radius sqrt 3, about 1.73, which would
        // bring the near-plane and right-edge rejections into view. The table's numbers hold for
        // 1.
        o->radius = 1;
        o->boxstale = c.boxstale;
        // A value that no case expects, so a result left unwritten cannot pass.
        o->cullresult = 9;
        EXPECT_EQ(ZIZobject_cull(o), c.result);
        EXPECT_EQ(o->cullresult, c.cullresult);
    }
}

TEST_F(ObjMotionTest, ViewTestUsesTheEyeAndItsAxes) {
    _ZIZframeview* view = _ZIZview_state();
    view->hither = 1;
    view->yon = 100;
    view->htan = 1;
    view->vtan = 1;
    view->projection = 1;
    // Eye at (50, 0, 0) looking along world -x: its z axis is (-1, 0, 0).
    view->eye[0] = 50;
    // The rows are the eye's axes in world terms. The cube at (40, 0, 0) is offset by (-10, 0, 0)
    // from the eye, and its product with the third row gives depth 10; the one at (60, 0, 0) gives
    // -10 and falls behind the near plane.
    const float rows[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    std::memcpy(view->rotation, rows, sizeof rows);
    ZIZobject* ahead = Cube(1, {40, 0, 0});
    ZIZobject* behind = Cube(1, {60, 0, 0});
    EXPECT_EQ(ZIZobject_cull(ahead), 1);
    EXPECT_EQ(ZIZobject_cull(behind), 0);
    // With a handle the origin is what is tested.
    const float handle[3] = {60, 0, 0};
    // Moves the position to the very point where the other cube was rejected, while the origin
    // stays at (40, 0, 0). A test that read the position would now return 0.
    ZIZobject_sethandle(ahead, handle, ZIZ_FRAME_WORLD);
    EXPECT_EQ(ZIZobject_cull(ahead), 1);
}

} // namespace
