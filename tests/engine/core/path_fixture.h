// A live universe with a marker object for the path tests: every case starts
// with a fresh universe (whose current viewpoint is what a path without a
// target moves) and a cube to copy markers from; paths made through Path()
// are deleted in the tear-down.
#ifndef TESTS_ENGINE_CORE_PATH_FIXTURE_H
#define TESTS_ENGINE_CORE_PATH_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "cube_fixture.h"
#include "ziz.h"

/* Whether a pointer, possibly of a freed object, is on the universe's list:
 * compared by address along the list, never read through, unlike
 * _ZIZobject_islisted, which reads the object's own mark. */
inline bool on_universe_list(const ZIZobject* object) {
    for (const ZIZobject* o = _ZIZuniverse_get()->objects; o != nullptr; o = o->next)
        if (o == object) return true;
    return false;
}

class PathUniverseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZuniverse_resetstate();
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "these tests need a universe";
        marker_ = cube::Make(0.25f);
    }
    void TearDown() override {
        for (ZIZpath* path : paths_)
            ZIZpath_delete(path);
        _ZIZobject_free(marker_);
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        _ZIZpoly_reset();
    }
    // A new path (deleted in the tear-down) with nodes at x = xs[i], y and z
    // 0, identity orientation; the last node is current, as appending leaves
    // it.
    ZIZpath* Path(const std::vector<float>& xs = {}) {
        ZIZpath* path = ZIZpath_new(marker_);
        paths_.push_back(path);
        for (float x : xs) {
            const float pose[7] = {x, 0, 0, 0, 0, 0, 1};
            ZIZpath_appendnode(path, ZIZpathnode_new(pose));
        }
        return path;
    }
    // Takes a path out of the tear-down's care (the test deletes it).
    void Forget(ZIZpath* path) { std::erase(paths_, path); }
    // The node's x, or NaN for null.
    static float X(ZIZpathnode* node) {
        float p[3] = {NAN, NAN, NAN};
        if (node != nullptr) ZIZpathnode_getposition(node, p);
        return p[0];
    }
    static std::vector<float> Xs(ZIZpath* path) {
        std::vector<float> out;
        for (ZIZpathnode* n = ZIZpath_getfirst(path); n; n = ZIZpathnode_next(n))
            out.push_back(X(n));
        return out;
    }
    static float ViewX() {
        float p[3];
        ZIZviewpoint_getposition(ZIZuniverse_getviewpoint(), p);
        return p[0];
    }
    ZIZobject* marker_ = nullptr;
    std::vector<ZIZpath*> paths_;
};

#endif
