// The project file over a whole world: the empty world as written, the
// viewpoint, 3D-window, object and sensor statements, and a world saved and
// opened again, on a real universe with its windows.
#include "../apptest.h"

#include "enviro.h"
#include "project.h"
#include "project_obj.h"
#include "project_view.h"
#include "view.h"
#include "window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_all(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

/* The lines of a file, sorted: a world read back writes the same lines,
 * though each kind's entities come out in reverse order. */
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

/* A toolkit application, a universe with its first window, the icons, the
 * descriptors and the start-up environment; a scratch directory that is
 * the project directory. */
class World : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        {
            StdoutCapture quiet;
            ZIZuniverse_new(1, 0);
        }
        static project p;
        std::memset(&p, 0, sizeof p);
        std::snprintf(p.icons_dir, sizeof p.icons_dir, "%s/resources/icons", KEL_SOURCE_DIR);
        dir_ = fs::temp_directory_path() / ("kel_world_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::snprintf(p.directory, sizeof p.directory, "%s", dir_.c_str());
        std::snprintf(p.file_name, sizeof p.file_name, "Untitled.kel");
        proj = &p;
        const char* files[ICON_COUNT] = {"",         "light.nff",    "p_light.nff", "light.nff",
                                         "pathicon.nff", "nodeicon.nff", "axis.nff", "polycg.nff",
                                         "view.nff", "plane.nff",    "sphtool1.nff", "halfcyl.nff"};
        for (int i = 0; i < ICON_COUNT; ++i) icon_table_set(i, files[i], i == 0 ? 0 : 1, 1.0f);
        icons_load(true);
        tool_windows_init();
        StdoutCapture quiet;
        environment_init();
        xvt_responder_clear();
    }
    void TearDown() override {
        pump();
        selection_clear();
        for (icon_row& r : icon_table) r.object = nullptr;
        ZIZuniverse_delete();
        proj = nullptr;
        current_view = nullptr;
        fs::remove_all(dir_);
        AppTest::TearDown();
    }
    bool read_text(const std::string& text, std::string* out = nullptr) {
        write_all(dir_ / "in.kel", text);
        StdoutCapture cap;
        bool ok = env_file_read((dir_ / "in.kel").c_str());
        std::string o = cap.take();
        if (out != nullptr) *out = o;
        return ok;
    }
    std::string write_text() {
        StdoutCapture quiet;
        EXPECT_TRUE(env_file_write((dir_ / "out.kel").c_str()));
        return read_all(dir_ / "out.kel");
    }
    static s16 icon_colour(entity_rec* e) {
        s16 c[64];
        return ZIZobject_numpolys(e->node) <= 64 && ZIZobject_getcolors12(e->node, c) > 0 ? c[0] : -1;
    }
    fs::path dir_;
};

const char* HEADER = "Kelmora Version 3.90; \n\n";

}  // namespace

TEST_F(World, EmptyWorldAsWritten) {
    entity_rec* v = entity_find_by_name("view_startup", KIND_VPOINT);
    entity_rec* w = entity_find_by_name("window_startup", KIND_WINDOW_ZIZ);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    // The icon model is of several colours, written as their mean and read
    // back as one: one colour from the start writes the same each time.
    ZIZobject_setcolor12(v->node, 0x88c);
    const float pos[3] = {0.0f, 1.5f, -10.0f};
    ZIZviewpoint_setposition(view_viewpoint(v), pos);
    view_icon_sync(v);
    const float ext[3] = {1.0f, 1.0f, 1.0f};
    entity_set_extents(v, ext);
    std::string text = write_text();
    std::string golden = read_all(fs::path(KEL_SOURCE_DIR) / "tests/app/ui/fixtures/empty.kel");
    if (std::getenv("KEL_UPDATE_GOLDEN") != nullptr)
        write_all(fs::path(KEL_SOURCE_DIR) / "tests/app/ui/fixtures/empty.kel", text);
    EXPECT_EQ(text, golden);
    // Read back, the empty world writes itself again.
    ASSERT_TRUE(read_text(text));
    EXPECT_EQ(write_text(), text);
}

TEST_F(World, ViewpointStatements) {
    std::string out;
    entity_rec* startup = entity_find_by_name("view_startup", KIND_VPOINT);
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "viewpoint new view_startup;\n"
                              "viewpoint new v2;\n"
                              "viewpoint colour v2 255 0 128;\n"
                              "viewpoint position v2 1.000000 2.000000 3.000000;\n"
                              "viewpoint orientation v2 0.000000 0.600000 0.000000 0.800000;\n"
                              "viewpoint angle v2 0.500000;\n"
                              "viewpoint aspect v2 1.250000;\n"
                              "viewpoint hither v2 0.750000;\n"
                              "viewpoint parallax v2 0.100000;\n"
                              "viewpoint convergence v2 12;\n"
                              "viewpoint window v2 on;\n"
                              "viewpoint new v3;\n"
                              "viewpoint window v3 off;\n"
                              "viewpoint zoom v2 2;\n"
                              "viewpoint angle nosuch 1.0;\n"
                              "viewpoint new environment;\n"
                              "end;\n",
                          &out));
    EXPECT_EQ(entity_find_by_name("view_startup", KIND_VPOINT), startup) << "not made again";
    entity_rec* v2 = entity_find_by_name("v2", KIND_VPOINT);
    ASSERT_NE(v2, nullptr);
    ASSERT_NE(entity_find_by_name("v3", KIND_VPOINT), nullptr);
    ZIZviewpoint* vp = view_viewpoint(v2);
    EXPECT_EQ(ZIZuniverse_getviewpoint(), vp) << "on makes it current, off leaves it";
    EXPECT_EQ(icon_colour(v2), 0xF08);
    float p[3], q[4];
    ZIZviewpoint_getposition(vp, p);
    EXPECT_FLOAT_EQ(p[1], 2.0f);
    ZIZobject_getposition(v2->node, p);
    EXPECT_FLOAT_EQ(p[2], 3.0f) << "the icon moves along";
    ZIZviewpoint_getorientation(vp, q);
    EXPECT_NEAR(q[1], 0.6f, 1e-5);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getviewangle(vp), 0.5f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getaspect(vp), 1.25f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_gethither(vp), 0.75f);
    EXPECT_FLOAT_EQ(ZIZviewpoint_getparallax(vp), 0.1f);
    EXPECT_EQ(ZIZviewpoint_getconvergence(vp), 12);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "skipping unrecognised key word 'zoom'\n"));
    EXPECT_NE(out.find("Message: uninitalised viewpoint 'nosuch' referenced in enviroment file for "
                       "angle\n"),
              std::string::npos);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR,
                             "The name of the viewpoint is not unique !\n Viewpoint will not be "
                             "created\n\n"));
}

TEST_F(World, WindowStatements) {
    std::string out;
    EXPECT_TRUE(read_text(std::string(HEADER) +
                              "viewpoint new v2;\n"
                              "winziz new window_startup view_startup;\n"
                              "winziz new w2 v2;\n"
                              "winziz position w2 210 220 320 240;\n"
                              "winziz eye w2 right;\n"
                              "winziz bgcolour w2 240 0 128;\n"
                              "winziz new w3 v3;\n"
                              "winziz eye w3 right;\n"
                              "winziz new w4 v2;\n"
                              "winziz eye w4 sideways;\n"
                              "winziz tilt w2 1;\n"
                              "end;\n",
                          &out));
    int windows = 0;
    for (entity_rec* e = entity_get_next(nullptr, KIND_WINDOW_ZIZ); e != nullptr;
         e = entity_get_next(e, KIND_WINDOW_ZIZ))
        ++windows;
    EXPECT_EQ(windows, 3) << "window_startup, w2 and w4";
    entity_rec* w2 = entity_find_by_name("w2", KIND_WINDOW_ZIZ);
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(((window_entity*)w2)->viewpoint, entity_find_by_name("v2", KIND_VPOINT));
    EXPECT_EQ(ZIZwindow_geteyemode(window_of(w2)), 1);
    EXPECT_EQ(ZIZwindow_getbgcolor12(window_of(w2)), 0xF08);
    EXPECT_EQ(ZIZwindow_geteyemode(window_of(entity_find_by_name("w4", KIND_WINDOW_ZIZ))), 0)
        << "any word but right is the left eye";
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "Unable to find windows viewpoint v3\nWindow not created\n\n"));
    EXPECT_NE(out.find("Message: uninitalised winziz 'w3' referenced in enviroment file for eye\n"),
              std::string::npos);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "skipping unrecognised key word 'tilt'\n"));
    std::string text = write_text();
    EXPECT_NE(text.find("winziz bgcolour w2 240 0 128;\n"), std::string::npos);
    EXPECT_NE(text.find("winziz eye w2 right;\n"), std::string::npos);
}

TEST_F(World, ViewpointsAndWindowsSurviveSaveAndOpen) {
    entity_rec* v2 = view_new(ZIZviewpoint_new(), view_icon_new(), "v2");
    const float p[3] = {4.0f, 5.0f, 6.0f};
    const float q[4] = {0.0f, 0.0f, 0.6f, 0.8f};
    ZIZviewpoint_setposition(view_viewpoint(v2), p);
    ZIZviewpoint_setorientation(view_viewpoint(v2), q);
    view_icon_sync(v2);
    ZIZobject_setcolor12(v2->node, 0x4a8);
    ZIZviewpoint_setviewangle(view_viewpoint(v2), 0.8f);
    ZIZwindow* win = ZIZwindow_new(200, 200, 300, 300, 0);
    ZIZwindow_setviewpoint(win, view_viewpoint(v2));
    ZIZwindow_seteyemode(win, 1);
    ZIZwindow_setbgcolor12(win, 0x123);
    window_new(win, "w2", v2);
    ZIZobject_setcolor12(entity_find_by_name("view_startup", KIND_VPOINT)->node, 0x88c);
    pump();
    std::string first = write_text();
    ASSERT_TRUE(read_text(first));
    pump();
    std::string second = write_text();
    EXPECT_EQ(sorted_lines(second), sorted_lines(first)) << first << "\n----\n" << second;
}
