// The core linked alone: this program is made of the core's objects and the
// Win32 subset only, with no renderer, model files, devices or conductor.
// Every object of the core is linked in, so a call from the core to any
// floor above it fails the link of this test. The core then stands on its
// own empty tables: a universe made, a block built and textured, a group
// loaded, a sequence made, all without a window.
#include <gtest/gtest.h>

#include "core/modelio.h"
#include "core/renderer.h"
#include "core/universe.h"
#include "ziz/object.h"
#include "ziz/services.h"
#include "ziz/universe.h"
#include "../../report_capture.h"

namespace {

class CoreAlone : public ::testing::Test {
  protected:
    void SetUp() override {
        report_capture_stdout();
        universe = _ZIZuniverse_create(nullptr);
        (void)report_captured_stdout();
        ASSERT_NE(universe, nullptr);
    }
    void TearDown() override {
        ASSERT_EQ(_ZIZuniverse_teardown(), universe);
        _ZIZuniverse_discard(universe);
        EXPECT_EQ(_ZIZuniverse_get(), nullptr);
    }
    ZIZuniverse* universe = nullptr;
};

TEST_F(CoreAlone, MakesAUniverseWithoutADisplay) {
    EXPECT_EQ(_ZIZuniverse_get(), universe);
    EXPECT_NE(universe->viewpoint, nullptr);
    EXPECT_FALSE(_ZIZuniverse_graphicsready(universe)) << "no renderer opened a window";
    EXPECT_EQ(universe->windows, nullptr);
}

TEST_F(CoreAlone, BuildsAndEditsObjectsOnTheEmptyTables) {
    ZIZobject* block = ZIZobject_newblock(2.0f, 1.0f, 3.0f, 0, 0);
    ASSERT_NE(block, nullptr);
    ZIZobject_add(block);
    EXPECT_EQ(ZIZobject_numpolys(block), 6);
    // No renderer: no texture can be had, and nothing crashes asking.
    EXPECT_EQ(_ZIZrenderer_get()->copytexture(nullptr), nullptr);
    EXPECT_EQ(_ZIZrenderer_get()->stereogap(), 0);
    // No model-file layer: nothing is found or loaded, and no group made.
    EXPECT_EQ(_ZIZmodelio_get()->find("cube.nff"), nullptr);
    EXPECT_EQ(ZIZgroup_load("cube.nff", 1.0f, 0, 0), nullptr);
    EXPECT_EQ(ZIZsequence_new("frame", 2, 0.5, 0, 0), nullptr);
    ZIZuniverse_clear();
    EXPECT_EQ(ZIZuniverse_getobjects(), nullptr);
}

}  // namespace
