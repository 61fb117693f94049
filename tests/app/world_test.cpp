// The sample world's models load through the model-file search as the
// program loads them, each a closed, non-empty object of sensible size.
#include "apptest.h"

#include <cstdlib>

namespace {

class World : public UniverseTest {};

TEST_F(World, EveryModelLoadsFromTheModelsDirectory) {
    // The last argument makes this value replace one already set in the environment, so the search
    // cannot pick up another directory.
    setenv("ZIZMODELS", KEL_SOURCE_DIR "/resources/world", 1);
    struct Case {
        const char* file;
        int polygons;
        float min_radius, max_radius;
    };
    // Polygon counts are exact, while the radius only has to fall in a loose range.
    for (const Case& c : std::vector<Case>{{"ground.nff", 100, 100.0f, 200.0f},
                                           {"house.nff", 13, 4.0f, 10.0f},
                                           {"tree.nff", 35, 2.0f, 8.0f},
                                           {"tower.nff", 27, 5.0f, 12.0f},
                                           {"pyramid.nff", 24, 6.0f, 12.0f}}) {
        ZIZobject* o = nullptr;
        {
            // The capture lives only as long as this inner block, so it covers the load and not
            // the checks.
            StdoutCapture quiet;
            o = object_load_scaled(c.file, 1.0f, 1, 0);
        }
        ASSERT_NE(o, nullptr) << c.file;
        EXPECT_EQ((int)ZIZobject_numpolys(o), c.polygons) << c.file;
        const float r = ZIZobject_getradius(o);
        EXPECT_GE(r, c.min_radius) << c.file;
        EXPECT_LE(r, c.max_radius) << c.file;
        ZIZobject_delete(o);
    }
    // The responder must have recorded nothing over all five loads.
    EXPECT_EQ(xvt_responder_record_count(), 0);
    unsetenv("ZIZMODELS");
}

}  // namespace
