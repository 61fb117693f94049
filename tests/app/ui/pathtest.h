/* Shared by the path tests: path files written into a scratch directory,
 * Path entities opened from them as File > Open resource > Path opens them,
 * and the poses of nodes and markers. */
#ifndef TESTS_APP_UI_PATHTEST_H
#define TESTS_APP_UI_PATHTEST_H

#include "../apptest.h"

#include "../../scratch_dir.h"

#include "model/path.h"

#include <array>

using vec3 = std::array<float, 3>;

/* A path file with one node per position, each with the identity
 * orientation. */
inline std::string path_file_text(const std::vector<vec3>& at) {
    std::string text = "path record v.2\n" + std::to_string(at.size()) + "\n";
    char line[160];
    for (const vec3& p : at) {
        std::snprintf(line, sizeof line, "Posi  %f %f %f\nOrie  0.000000 0.000000 0.000000 1.000000\n",
                      (double)p[0], (double)p[1], (double)p[2]);
        text += line;
    }
    return text;
}

inline vec3 node_position(ZIZpathnode* n) {
    vec3 p{};
    ZIZpathnode_getposition(n, p.data());
    return p;
}

inline vec3 object_position(ZIZobject* o) {
    vec3 p{};
    ZIZobject_getposition(o, p.data());
    return p;
}

inline ZIZpathnode* nth_node(ZIZpath* path, int i) {
    ZIZpathnode* n = ZIZpath_getfirst(path);
    while (n != nullptr && i-- > 0) n = ZIZpathnode_next(n);
    return n;
}

inline void expect_near3(const vec3& got, const vec3& want, const char* what, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

/* The program after start, with a scratch directory for path files. */
class PathFixture : public EnvironmentTest {
  protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        ASSERT_FALSE(dir.path().empty());
        str_copy(workspace_project()->path_dir, sizeof workspace_project()->path_dir, dir.path().c_str());
        str_copy(workspace_project()->directory, sizeof workspace_project()->directory, dir.path().c_str());
        str_copy(workspace_project()->path_ext, sizeof workspace_project()->path_ext, "pth");
    }
    void TearDown() override {
        if (tool_window_get(TW_PATH) != nullptr && tool_window_get(TW_PATH)->open)
            xvt_win_destroy(tool_window_get(TW_PATH)->window);
        EnvironmentTest::TearDown();
    }
    std::string write_path(const std::string& name, const std::vector<vec3>& at) {
        return dir.write(name, path_file_text(at));
    }
    /* File > Open resource > Path on a file of the scratch directory, the
     * name prompt answered with name. */
    path_entity* open_path(const std::string& file, const char* name) {
        xvt_responder_push_file(dir.path().c_str(), file.c_str());
        xvt_responder_push_text(name);
        StdoutCapture quiet;
        path_open();
        return (path_entity*)entity_find_by_name(name, KIND_PATH);
    }
    ScratchDir dir;
};

#endif
