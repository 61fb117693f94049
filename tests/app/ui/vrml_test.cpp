// The VRML writers: the text of cameras, lights and Objects against golden
// files, the file writer's structure, anchors, and a failed export that must
// leave the previous file alone.
#include "../apptest.h"
#include "../../save_targets.h"

#include "../mesh/meshtest.h"

#include "mesh/zizext.h"

#include "model/light.h"
#include "model/object.h"
#include "model/view.h"
#include "ui/tga.h"
#include "ui/vrml.h"

#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using meshtest::Face;
using meshtest::V3;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path golden_dir() {
    return fs::path(KEL_SOURCE_DIR) / "tests/app/ui/fixtures/vrml";
}

// Bare records carry no kind's table: this one offers the export slot the
// creators of lights and Objects put in.
const entity_ops EXPORT_OPS = {.op_write_vrml = entity_write_vrml};

class Vrml : public UniverseTest {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kel_vrml_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        old_cwd_ = fs::current_path();
        // Inline textures are read by the name the polygon holds, from the
        // current directory.
        fs::current_path(dir_);
        const char* images = std::getenv("ZIZIMAGES");
        had_images_ = images != nullptr;
        if (had_images_) saved_images_ = images;
        setenv("ZIZIMAGES", dir_.c_str(), 1);
        UniverseTest::SetUp();
        app_set_verbose(0);
        vrml_texture_format_set(VRML_TEX_INLINE);
        ZIZlight_setambient(0.5f);
        ZIZlight_setambientrgb(255, 255, 255);
        ZIZuniverse_setrendering(ZIZuniverse_getrendering() & ~0x80);
    }
    void TearDown() override {
        for (ZIZobject* o : objects_) ZIZobject_delete(o);
        fs::current_path(old_cwd_);
        if (had_images_)
            setenv("ZIZIMAGES", saved_images_.c_str(), 1);
        else
            unsetenv("ZIZIMAGES");
        fs::remove_all(dir_);
        UniverseTest::TearDown();
    }

    entity_rec* camera(const char* name, V3 position, const float q[4]) {
        auto* e = (viewpoint_entity*)make(KIND_VPOINT, name);
        ZIZviewpoint* vp = ZIZviewpoint_new();
        ZIZviewpoint_setposition(vp, position.data());
        ZIZviewpoint_setorientation(vp, q);
        e->viewpoint = vp;
        e->head.engine = vp;
        return &e->head;
    }
    entity_rec* light(const char* name, s32 type, ZIZlight* l) {
        auto* e = (light_entity*)make(KIND_LIGHT, name);
        e->light = l;
        e->head.engine = l;
        e->type = type;
        e->head.ops = &EXPORT_OPS;
        return &e->head;
    }
    object_entity* object(const char* name, ZIZobject* node) {
        auto* e = (object_entity*)make(KIND_OBJECT, name);
        e->head.node = node;
        e->head.ops = &EXPORT_OPS;
        objects_.push_back(node);
        return e;
    }
    // Two triangles sharing an edge, with vertex normals.
    ZIZobject* quad(s16 colour0 = 0xF00, s16 colour1 = 0xF00) {
        return meshtest::make_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                     {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                                     {{{0, 1, 2}, colour0}, {{0, 2, 3}, colour1}});
    }
    // A Targa image of width x height in the test directory.
    void image(const char* file, int width, int height, const std::vector<xvt_color>& top_down) {
        xvt_image img = xvt_image_create(XVT_IMAGE_RGB, width, height);
        ASSERT_NE(img, nullptr);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) xvt_image_set_pixel(img, x, y, top_down[(std::size_t)(y * width + x)]);
        ASSERT_TRUE(tga_save(img, (dir_ / file).c_str()));
        xvt_image_destroy(img);
    }
    // The whole file written for the world as it stands.
    std::string exported() {
        const fs::path out = dir_ / "world.wrl";
        EXPECT_TRUE(vrml_file_write(out.c_str()));
        return slurp(out);
    }
    void expect_golden(const std::string& text, const char* name) {
        const fs::path golden = golden_dir() / name;
        if (std::getenv("KEL_WRITE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << text;
        EXPECT_EQ(text, slurp(golden)) << name;
    }

    fs::path dir_, old_cwd_;
    bool had_images_ = false;
    std::string saved_images_;
    std::vector<ZIZobject*> objects_;
};

const float IDENTITY[4] = {0, 0, 0, 1};

TEST_F(Vrml, CamerasAreWrittenTurnedAndSeveralGoInASwitchNewestFirst) {
    camera("First", {1, 2, 3}, IDENTITY);
    expect_golden(exported(), "one_camera.wrl");
    // A quarter turn about y.
    const float s = std::sqrt(0.5f);
    const float q[4] = {0, s, 0, s};
    camera("Second", {0, 0, -5}, q);
    expect_golden(exported(), "two_cameras.wrl");
}

TEST_F(Vrml, EachLightTypeWritesItsOwnFields) {
    const float at[3] = {1, 2, 3};
    float down[3] = {0, -1, 0};
    ZIZlight* d = ZIZlight_newdirected(down, 0.75f);
    ZIZlight* p = ZIZlight_newpoint(at, 0.5f);
    ZIZlight* s = ZIZlight_newspot(at, down, 1.0f, 64.0f, 0.5f);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(s, nullptr);
    ZIZlight_setrgb(p, 255, 0, 51);
    light("Sun", LIGHT_DIRECTED, d);
    light("Bulb", LIGHT_POINT, p);
    light("Spot", LIGHT_SPOT, s);
    const std::string text = exported();
    expect_golden(text, "lights.wrl");
    EXPECT_NE(text.find("\tdropOffRate 0.500000\n"), std::string::npos);
}

TEST_F(Vrml, ObjectsWriteMaterialsCoordinatesNormalsAndIndices) {
    struct Case {
        const char* golden;
        s16 colour0, colour1;
        bool wireframe;
    };
    const Case cases[] = {
        {"one_colour.wrl", 0xF00, 0xF00, false},
        {"two_colours.wrl", 0xF00, 0x0F0, false},
        {"wireframe.wrl", 0xF00, 0xF00, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        ZIZobject* node = quad(c.colour0, c.colour1);
        ASSERT_NE(node, nullptr);
        if (c.wireframe) ZIZobject_setrenderstyle(node, (u8)(ZIZobject_getrenderstyle(node) | 0x80));
        object_entity* e = object("Box", node);
        expect_golden(exported(), c.golden);
        entity_free(&e->head);
    }
}

TEST_F(Vrml, TexturesMakeOneGroupEachAfterTheUntexturedOne) {
    // The engine takes textures of 16 by 16 and more; the export reads the
    // file again, which by then holds a 2 by 2 image.
    image("brick.tga", 16, 16, std::vector<xvt_color>(256, 0x808080));
    image("stone.tga", 16, 16, std::vector<xvt_color>(256, 0x404040));
    ZIZobject* node = meshtest::make_object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, {},
                                            {{{0, 1, 2}}, {{0, 2, 3}}, {{1, 4, 2}}});
    ASSERT_NE(node, nullptr);
    ZIZpoly* p0 = ZIZobject_getpolys(node);
    ZIZpoly* p1 = ZIZpoly_next(p0);
    ZIZpoly* p2 = ZIZpoly_next(p1);
    ASSERT_TRUE(ZIZpoly_settexture(p0, "brick.tga", 0, 0));
    ASSERT_TRUE(ZIZpoly_settexture(p1, "stone.tga", 0, 0));
    ASSERT_TRUE(ZIZpoly_settexture(p2, "brick.tga", 0, 0));
    // The engine lists the polygons newest first: p0 is {1, 4, 2}, p2 is
    // {0, 1, 2}; both use the brick and meet at (1, 0, 0) with different
    // (u, v), one coordinate and two texture coordinates.
    float u0[3] = {0, 1, 1}, v0[3] = {1, 1, 0};
    float u1[3] = {0.25f, 0.5f, 0}, v1[3] = {0.75f, 0, 0};
    float u2[3] = {1, 0.5f, 1}, v2[3] = {1, 0.5f, 0};
    ASSERT_TRUE(ZIZpoly_setuv(p0, u0, v0));
    ASSERT_TRUE(ZIZpoly_setuv(p1, u1, v1));
    ASSERT_TRUE(ZIZpoly_setuv(p2, u2, v2));
    object_entity* e = object("Tiles", node);
    entity_rec* tex = make(KIND_TEXTURE, "Tiles_texture");
    tex->owner = &e->head;
    image("brick.tga", 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    // An image that cannot be read gives no Texture2, but its group stays.
    fs::remove(dir_ / "stone.tga");
    expect_golden(exported(), "inline_textures.wrl");
    vrml_texture_format_set(VRML_TEX_JPEG);
    expect_golden(exported(), "texture_files.wrl");
}

TEST_F(Vrml, AnAnchorWrapsTheObjectAndIsWrittenSafely) {
    struct Case {
        const char* anchor;
        const char* head;  // the start of the Object's text
    };
    const Case cases[] = {
        {"", "DEF Box Separator {\n"},
        {"http://example.org/a b", "WWWAnchor {\n\tname \"http://example.org/a b\"\nDEF Box Separator {\n"},
        {"say \"hi\"\\", "WWWAnchor {\n\tname \"say \\\"hi\\\"\\\\\"\nDEF Box Separator {\n"},
    };
    object_entity* e = object("Box", quad());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        std::snprintf(e->vrml_anchor, sizeof e->vrml_anchor, "%s", c.anchor);
        vrml_write_object(&e->head);
        ASSERT_NE(e->head.vrml_text, nullptr);
        const std::string text = e->head.vrml_text;
        EXPECT_EQ(text.substr(0, std::strlen(c.head)), c.head);
        const bool anchored = c.anchor[0] != '\0';
        EXPECT_EQ(text.size() >= 6 && text.substr(text.size() - 6) == "}\n}\n}\n", anchored);
    }
    // The escaped anchor in a whole file, which a reader must parse.
    std::snprintf(e->vrml_anchor, sizeof e->vrml_anchor, "%s", "say \"hi\"\\");
    expect_golden(exported(), "anchored.wrl");
    // What the anchor window accepts.
    EXPECT_TRUE(vrml_anchor_valid("http://example.org/x?a=1&b=2"));
    EXPECT_TRUE(vrml_anchor_valid(""));
    EXPECT_FALSE(vrml_anchor_valid("a\"b"));
    EXPECT_FALSE(vrml_anchor_valid("a\\b"));
    EXPECT_FALSE(vrml_anchor_valid("a\nb"));
}

TEST_F(Vrml, EachExportReplacesTheEntityText) {
    entity_rec* c = camera("Cam", {1, 2, 3}, IDENTITY);
    vrml_write_camera(c);
    const std::string first = c->vrml_text;
    ZIZviewpoint_setposition(((viewpoint_entity*)c)->viewpoint, std::array<float, 3>{4, 5, 6}.data());
    vrml_write_camera(c);
    EXPECT_NE(std::string(c->vrml_text), first);
    EXPECT_NE(std::string(c->vrml_text).find("position 4.000000 -5.000000 -6.000000\n"), std::string::npos);
}

// Names the program takes but a VRML 1.0 reader would refuse after DEF are
// written as identifiers, unique in the file; plain names stay as they are,
// and a changed name never takes a plain one's place, wherever that stands.
TEST_F(Vrml, NamesAreWrittenAsIdentifiersUniqueInTheFile) {
    struct Case {
        const char* name;
        const char* def;  // the name written after DEF
        bool camera;
    };
    // In the order they are made; the file holds each kind newest first.
    const Case cases[] = {
        {"Cameras", "Cameras_2", true},  // the switch of two cameras has the name
        {"1st", "_1st", true},
        {"Box", "Box_2", false},  // two Objects of one name: the one written first keeps it
        {"a_b", "a_b", false},    // plain, written after the two that map to it
        {"a b", "a_b_3", false},
        {"a.b", "a_b_2", false},
        {"9ab", "_9ab", false},
        {"a{b}", "a_b_", false},
        {"x#y", "x_y", false},
        {"q\"r", "q_r", false},
        {"Box", "Box", false},
    };
    std::vector<std::string> want_cameras, want_objects;
    for (const Case& c : cases) {
        if (c.camera) {
            camera(c.name, {0, 0, 5}, IDENTITY);
            want_cameras.insert(want_cameras.begin(), c.def);
        } else {
            object(c.name, quad());
            want_objects.insert(want_objects.begin(), c.def);
        }
    }
    const std::string text = exported();
    std::vector<std::string> defs;
    for (std::size_t at = text.find("DEF "); at != std::string::npos; at = text.find("DEF ", at + 4))
        defs.push_back(text.substr(at + 4, text.find(' ', at + 4) - at - 4));
    std::vector<std::string> want{"Cameras"};
    want.insert(want.end(), want_cameras.begin(), want_cameras.end());
    want.insert(want.end(), want_objects.begin(), want_objects.end());
    EXPECT_EQ(defs, want);
    // The file the reader test reads back.
    expect_golden(text, "odd_names.wrl");
    // Alone, an entity's text names it by its own identifier.
    object_entity* alone = object("9 lives", quad());
    vrml_write_object(&alone->head);
    ASSERT_NE(alone->head.vrml_text, nullptr);
    EXPECT_EQ(std::string(alone->head.vrml_text).rfind("DEF _9_lives Separator {\n", 0), 0u);
}

// A number that is not finite is never written: the export is refused with
// a warning naming the entity, and the file that stood there stays.
TEST_F(Vrml, AnEntityWithNumbersTooLargeRefusesTheExport) {
    struct Case {
        const char* what;
        const char* name;
    };
    const Case cases[] = {
        {"an Object whose world co-ordinates overflow", "Huge"},
        {"a camera placed beyond the float range", "Far"},
        {"a point light placed beyond the float range", "Lamp"},
    };
    const float inf = std::numeric_limits<float>::infinity();
    object("Box", quad());
    camera("Cam", {0, 0, 5}, IDENTITY);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<entity_rec*> made;
        if (std::string(c.name) == "Huge") {
            // Finite as made; the move carries the far corner past the
            // largest float.
            ZIZobject* node =
                meshtest::make_object({{0, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}, {}, {{{0, 1, 2}}});
            ASSERT_NE(node, nullptr);
            const float far[3] = {2e38f, 0, 0};
            ZIZobject_setposition(node, far);
            made.push_back(&object(c.name, node)->head);
            made.push_back(&object("Later", quad())->head);
        } else if (std::string(c.name) == "Far") {
            made.push_back(camera(c.name, {inf, 0, 0}, IDENTITY));
        } else {
            const float at[3] = {0, inf, 0};
            made.push_back(light(c.name, LIGHT_POINT, ZIZlight_newpoint(at, 0.5f)));
        }
        const fs::path out = dir_ / "kept.wrl";
        std::ofstream(out) << "good\n";
        xvt_responder_clear();
        EXPECT_FALSE(vrml_file_write(out.c_str()));
        EXPECT_EQ(slurp(out), "good\n");
        EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, std::string("Unable to export '") + c.name +
                                                       "': its co-ordinates are too large to write\n"))
            << testing::PrintToString(dialogs_of(XVT_RESP_WARNING));
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) files += entry.path().filename() != "kept.wrl" ? 1 : 0;
        EXPECT_EQ(files, 0);
        for (entity_rec* e : made) entity_free(e);
    }
}

// A write that fails part way (the file-size limit stops it) reports failure
// and leaves the file that stood there, with no temporary file beside it.
TEST_F(Vrml, AFailedExportKeepsTheOldFileAndReportsFailure) {
    const fs::path out = dir_ / "kept.wrl";
    std::ofstream(out) << "good\n";
    for (int i = 0; i < 20; ++i) object(("Box" + std::to_string(i)).c_str(), quad());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = vrml_file_write(out.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(slurp(out), "good\n");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) files += entry.path().filename() != "kept.wrl" ? 1 : 0;
    EXPECT_EQ(files, 0);
    // A directory that does not exist: refused, nothing made.
    EXPECT_FALSE(vrml_file_write((dir_ / "missing" / "x.wrl").c_str()));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The export keeps the rules of the engine's one save routine over every
// kind of target (a link stays a link, a FIFO or a device is refused and
// never written, a full disk keeps the old file).
TEST_F(Vrml, ExportsGoThroughTheOneSaveRoutine) {
    object("Box", quad());
    xvt_responder_clear();
    expect_saves_through_the_one_routine(
        (dir_ / "targets").string(), ".wrl",
        [](const std::string& file) { return vrml_file_write(file.c_str()); },
        [] { return dialogs_taken(); });
}

}  // namespace

namespace {

// The first earlier value within tol on every component, for each value in
// order: the index it takes, as a scan of every earlier value finds it.
template <int N>
std::vector<int> scan_indices(const std::vector<std::array<float, N>>& values, float tol) {
    std::vector<int> index(values.size());
    int next = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        int found = -1;
        for (std::size_t j = 0; j < i && found < 0; ++j) {
            bool near = true;
            for (int c = 0; c < N; ++c)
                if (!(std::fabs(values[i][(std::size_t)c] - values[j][(std::size_t)c]) < tol)) near = false;
            if (near) found = index[j];
        }
        index[i] = found >= 0 ? found : next++;
    }
    return index;
}

// Exports the Object and checks its coordIndex and normalIndex fields
// against a scan of the records the export takes apart; answers the number
// of distinct coordinates and normals, and the number of records.
struct ScanCounts {
    int coords = 0, normals = 0, records = 0;
};
ScanCounts expect_indices_of_a_scan(object_entity* e, ZIZobject* node) {
    vrml_write_object(&e->head);
    EXPECT_NE(e->head.vrml_text, nullptr);
    if (e->head.vrml_text == nullptr) return {};
    const std::string text = e->head.vrml_text;
    polylist* pl = zizext_deconstruct(node);
    EXPECT_NE(pl, nullptr);
    if (pl == nullptr) return {};
    const std::vector<vertex_geom*> verts = meshtest::vertices_of(pl);
    std::vector<std::array<float, 3>> positions, normals;
    for (const vertex_geom* v : verts) {
        positions.push_back({v->position[0], v->position[1], v->position[2]});
        normals.push_back({v->normal[0], v->normal[1], v->normal[2]});
    }
    const std::vector<int> coords = scan_indices<3>(positions, 0.004f), norms = scan_indices<3>(normals, 0.004f);
    std::string want_coords = "\t\tcoordIndex [\n", want_normals = "\t\tnormalIndex [\n";
    for (poly_geom* p : meshtest::polys_of(pl)) {
        const std::vector<int> c = meshtest::corner_indices(pl, p);
        want_coords += "\t\t\t";
        want_normals += "\t\t\t";
        for (int k : c) {
            want_coords += " " + std::to_string(coords[(std::size_t)k]) + ",";
            want_normals += " " + std::to_string(norms[(std::size_t)k]) + ",";
        }
        want_coords += "-1,\n";
        want_normals += " -1,\n";
    }
    polylist_free(pl);
    EXPECT_NE(text.find(want_coords + "\t\t]\n"), std::string::npos);
    EXPECT_NE(text.find(want_normals + "\t\t]\n"), std::string::npos);
    ScanCounts n;
    n.coords = coords.empty() ? 0 : *std::max_element(coords.begin(), coords.end()) + 1;
    n.normals = norms.empty() ? 0 : *std::max_element(norms.begin(), norms.end()) + 1;
    n.records = (int)verts.size();
    return n;
}

// The coordinate and normal indices found through the tolerance cells must
// be the ones a scan of every earlier record finds: the first record within
// 0.004 on each axis, also across the cells' borders.
TEST_F(Vrml, DeduplicationGivesTheIndicesOfAScanOfEarlierRecords) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(-2, 2);
    std::uniform_real_distribution<float> off(-0.006f, 0.006f);
    std::uniform_int_distribution<int> pick(0, 2);
    const V3 normals[3] = {{0, 1, 0}, {0, 0.998f, 0.06f}, {0, 0.9999f, 0.0035f}};
    std::vector<V3> positions, vnormals;
    std::vector<Face> faces;
    for (int t = 0; t < 300; ++t) {
        for (int k = 0; k < 3; ++k) {
            // Near the multiples of 0.016, the cells' width.
            positions.push_back({cell(rng) * 0.016f + off(rng), cell(rng) * 0.016f + off(rng), (float)k + off(rng)});
            vnormals.push_back(normals[pick(rng)]);
        }
        faces.push_back({{3 * t, 3 * t + 1, 3 * t + 2}});
    }
    ZIZobject* node = meshtest::make_object(positions, vnormals, faces);
    ASSERT_NE(node, nullptr);
    object_entity* e = object("Crowd", node);
    const ScanCounts n = expect_indices_of_a_scan(e, node);
    // Some records did share: the case is not one of all-distinct values.
    EXPECT_LT(n.coords, n.records);
}

// Values that crowd a small range, as the normals of a large smooth surface
// do: every cell holds many values, far apart and near, stored in an order
// that sweeps the range again and again. The indices must still be the
// scan's, whatever the order and however many values a cell holds.
TEST_F(Vrml, CrowdedValuesGiveTheIndicesOfAScan) {
    struct Case {
        const char* name;
        float positions; // the first corners lie in [0, this) on each axis; 0: apart
        float normals;   // normals (x, 1, z) with x and z in [0, this)
        bool sweep;      // in rows that pass over the range again and again, else at random
    };
    const Case cases[] = {
        {"normals a few cells wide", 0.0f, 0.05f, false},
        {"normals one cell wide", 0.0f, 0.016f, false},
        {"positions a few cells wide", 0.05f, 8.0f, false},
        {"positions one cell wide", 0.016f, 8.0f, false},
        {"rows passing over the range", 0.05f, 0.05f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<V3> positions, vnormals;
        std::vector<Face> faces;
        const int triangles = 1500;
        for (int t = 0; t < triangles; ++t) {
            for (int k = 0; k < 3; ++k) {
                const int i = 3 * t + k;
                float a[3], b[2];
                if (c.sweep) {
                    // Each row moves a little along the range and comes
                    // back shifted.
                    const float s = (float)(i % 60) / 60.0f, row = (float)(i / 60) * 0.0013f;
                    a[0] = std::fmod(s + row * 20.0f, 1.0f);
                    a[1] = std::fmod(row * 60.0f, 1.0f);
                    a[2] = s;
                    b[0] = std::fmod(row * 140.0f + s * 0.2f, 1.0f);
                    b[1] = std::fmod(s * 0.5f + row * 20.0f, 1.0f);
                } else {
                    for (float& x : a) x = unit(rng);
                    for (float& x : b) x = unit(rng);
                }
                V3 p = {a[0] * c.positions, a[1] * c.positions, a[2] * c.positions};
                // The engine drops polygons too small to see: only the
                // first corners crowd, the others stand apart.
                if (k == 1 || c.positions == 0.0f) p = {p[0], p[1] + 2.0f + (float)k, p[2] + (float)t};
                if (k == 2) p = {p[0] + 2.0f, p[1], p[2] + (float)t};
                positions.push_back(p);
                vnormals.push_back({b[0] * c.normals, 1.0f, b[1] * c.normals});
            }
            faces.push_back({{3 * t, 3 * t + 1, 3 * t + 2}});
        }
        ZIZobject* node = meshtest::make_object(positions, vnormals, faces);
        ASSERT_NE(node, nullptr);
        object_entity* e = object("Crowd", node);
        const ScanCounts n = expect_indices_of_a_scan(e, node);
        // The crowded values share lines: a tenth of the records at least.
        if (c.normals < 1.0f) EXPECT_LT(n.normals + n.records / 10, n.records);
        if (c.positions > 0.0f) EXPECT_LT(n.coords + n.records / 10, n.records);
        entity_free(&e->head);
    }
}

// Texture co-ordinates crowded in a small range: each corner takes the index
// of the first corner of an earlier polygon of its group within 0.001 in u
// and v, as a scan of those corners finds it; corners of its own polygon are
// not compared.
TEST_F(Vrml, CrowdedTextureCoordinatesGiveTheIndicesOfAScan) {
    image("brick.tga", 16, 16, std::vector<xvt_color>(256, 0x808080));
    vrml_texture_format_set(VRML_TEX_JPEG);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(0.0f, 0.012f);
    std::vector<V3> positions;
    std::vector<Face> faces;
    const int triangles = 1500;
    for (int t = 0; t < triangles; ++t) {
        positions.push_back({2.0f * (float)t, 0, 0});
        positions.push_back({2.0f * (float)t + 1.0f, 0, 0});
        positions.push_back({2.0f * (float)t, 1.0f, 0});
        faces.push_back({{3 * t, 3 * t + 1, 3 * t + 2}});
    }
    ZIZobject* node = meshtest::make_object(positions, {}, faces);
    ASSERT_NE(node, nullptr);
    for (ZIZpoly* p = ZIZobject_getpolys(node); p != nullptr; p = ZIZpoly_next(p)) {
        ASSERT_TRUE(ZIZpoly_settexture(p, "brick.tga", 0, 0));
        float u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = at(rng);
            v[k] = at(rng);
        }
        ASSERT_TRUE(ZIZpoly_setuv(p, u, v));
    }
    object_entity* e = object("Tiles", node);
    entity_rec* tex = make(KIND_TEXTURE, "Tiles_texture");
    tex->owner = &e->head;
    vrml_write_object(&e->head);
    ASSERT_NE(e->head.vrml_text, nullptr);
    const std::string text = e->head.vrml_text;

    // The scan, polygon by polygon in the order the export takes them.
    polylist* pl = zizext_deconstruct(node);
    ASSERT_NE(pl, nullptr);
    std::vector<std::array<float, 2>> earlier;
    std::vector<int> earlier_index;
    int next = 0;
    std::string want = "\t\ttextureCoordIndex [\n";
    for (poly_geom* p : meshtest::polys_of(pl)) {
        std::vector<int> own;
        want += "\t\t\t";
        for (s32 k = 0; k < p->count; ++k) {
            const float u = p->vertices[k]->u, v = p->vertices[k]->v;
            int found = -1;
            for (std::size_t j = 0; j < earlier.size() && found < 0; ++j)
                if (std::fabs(earlier[j][0] - u) < 0.001f && std::fabs(earlier[j][1] - v) < 0.001f)
                    found = earlier_index[j];
            own.push_back(found >= 0 ? found : next++);
            want += " " + std::to_string(own.back()) + ",";
        }
        want += " -1,\n";
        for (s32 k = 0; k < p->count; ++k) {
            earlier.push_back({p->vertices[k]->u, p->vertices[k]->v});
            earlier_index.push_back(own[(std::size_t)k]);
        }
    }
    polylist_free(pl);
    EXPECT_NE(text.find(want + "\t\t]\n"), std::string::npos);
    // Most corners share a line with an earlier one.
    EXPECT_LT(next * 4, 3 * triangles);
}

}  // namespace

namespace {

// FNV-1a over the bytes: a fingerprint of a text too large to keep as a
// golden file.
std::uint64_t fingerprint(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A height field of side x side cells, two triangles a cell, with vertex
// normals from the slope; the colour changes in bands, and every fifth row
// is drawn with a texture whose co-ordinates follow the ground.
ZIZobject* banded_hills(int side, std::vector<Face>& faces) {
    auto height = [](float x, float z) { return 2.5f * std::sin(x * 0.41f) * std::cos(z * 0.27f); };
    std::vector<V3> positions, normals;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) {
            const float fx = (float)x * 0.75f, fz = (float)z * 0.5f;
            positions.push_back({fx, height(fx, fz), fz});
            const float dx = height(fx + 0.5f, fz) - height(fx - 0.5f, fz);
            const float dz = height(fx, fz + 0.5f) - height(fx, fz - 0.5f);
            const float len = std::sqrt(dx * dx + 1 + dz * dz);
            normals.push_back({-dx / len, 1 / len, -dz / len});
        }
    const s16 colours[] = {0x8C4, 0x8C4, 0x468, 0xFA0};
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const int a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            const s16 colour = colours[(x / 7 + z / 5) % 4];
            faces.push_back({{a, c, b}, colour});
            faces.push_back({{b, c, d}, colour});
        }
    return meshtest::make_object(positions, normals, faces);
}

}  // namespace

// An Object larger than the golden files hold, with indices of several
// digits, shared and crowded normals, several materials and a textured
// group: its file must stay byte for byte what the writer made before it
// was tuned for large objects.
TEST_F(Vrml, ALargeObjectIsWrittenByteForByteAsBefore) {
    image("ground.tga", 16, 16, std::vector<xvt_color>(256, 0x406020));
    vrml_texture_format_set(VRML_TEX_JPEG);
    std::vector<Face> faces;
    ZIZobject* node = banded_hills(120, faces);
    ASSERT_NE(node, nullptr);
    int row = 0;
    for (ZIZpoly* p = ZIZobject_getpolys(node); p != nullptr; p = ZIZpoly_next(p), ++row) {
        if ((row / 240) % 5 != 0) continue;
        ASSERT_TRUE(ZIZpoly_settexture(p, "ground.tga", 0, 0));
        float u[3], v[3];
        for (s16 k = 0; k < 3; ++k) {
            float at[3];
            ZIZvertex_getposition(ZIZpoly_getvertex(p, k), at);
            u[k] = at[0] * 0.125f;
            v[k] = at[2] * 0.125f;
        }
        ASSERT_TRUE(ZIZpoly_setuv(p, u, v));
    }
    object_entity* e = object("Hills", node);
    entity_rec* tex = make(KIND_TEXTURE, "Hills_texture");
    tex->owner = &e->head;
    const std::string text = exported();
    // The case covers what it means to: a textured group after the
    // untextured one, and materials beyond the first.
    EXPECT_NE(text.find("\t\ttextureCoordIndex [\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t2,\n"), std::string::npos);
    EXPECT_EQ(text.size(), 2672536u);
    EXPECT_EQ(fingerprint(text), 2998746339613994642ull);
}

// A large Object's text reaches the file a block at a time as it is made:
// the file holds the very bytes of the text built whole, and an Object with
// a number that cannot be written, met after blocks of another have gone
// out, still refuses the export with the file that stood there untouched
// and nothing left beside it.
TEST_F(Vrml, ALargeObjectGoesToTheFileAsItsTextAndARefusalAfterItKeepsTheOldFile) {
    ZIZobject* far = meshtest::make_object({{0, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}, {}, {{{0, 1, 2}}});
    ASSERT_NE(far, nullptr);
    const float beyond[3] = {2e38f, 0, 0};
    ZIZobject_setposition(far, beyond);
    entity_rec* huge = &object("Huge", far)->head;
    // Newer, so written before the one that refuses.
    std::vector<Face> faces;
    object_entity* hills = object("Hills", banded_hills(120, faces));
    ASSERT_NE(hills->head.node, nullptr);

    const fs::path out = dir_ / "kept.wrl";
    std::ofstream(out) << "good\n";
    xvt_responder_clear();
    EXPECT_FALSE(vrml_file_write(out.c_str()));
    EXPECT_EQ(slurp(out), "good\n");
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "Unable to export 'Huge': its co-ordinates are too large to write\n"))
        << testing::PrintToString(dialogs_of(XVT_RESP_WARNING));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"kept.wrl"});

    entity_free(huge);
    vrml_write_object(&hills->head);
    ASSERT_NE(hills->head.vrml_text, nullptr);
    const std::string whole = hills->head.vrml_text;
    EXPECT_GT(whole.size(), std::size_t(2) << 20);  // more than one block
    EXPECT_TRUE(vrml_file_write(out.c_str()));
    // Compared without the framework's diff, which on texts of megabytes
    // would take the memory of the machine.
    const std::string file = slurp(out), want = "#VRML V1.0 ascii\n" + whole;
    EXPECT_EQ(file.size(), want.size());
    const auto differ = std::mismatch(file.begin(), file.end(), want.begin(), want.end());
    EXPECT_TRUE(differ.first == file.end() && differ.second == want.end())
        << "the first difference at byte " << (differ.first - file.begin());
}

// Every "%f" of the export is the C library's, whatever the value: random
// bit patterns over the whole float range (camera positions) and values
// that lie exactly halfway between two sixth decimals, which go to the even
// one (light intensities: an odd number of 128ths).
TEST_F(Vrml, NumbersAreWrittenAsTheCLibraryWritesThem) {
    auto printed = [](float v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", (double)v);
        return std::string(buf);
    };
    std::mt19937 rng(53);
    std::vector<float> values = {0.0f, -0.0f, 1e-7f, -1e-7f, 4.9999995e-7f, 5e-7f, -5e-7f, 0.9999995f, 999999.9f,
                                 16777216.0f, -123456.78f, 1e12f, 9.99e11f, 1e13f, 3e38f, -3e38f};
    std::uniform_real_distribution<float> near(-2000.0f, 2000.0f);
    for (int i = 0; i < 3000; ++i) {
        float v = near(rng);
        if (i % 3 == 0) {
            const std::uint32_t bits = (std::uint32_t)rng();
            std::memcpy(&v, &bits, sizeof v);
        }
        if (std::isfinite(v)) values.push_back(v);
    }
    entity_rec* cam = camera("Cam", {0, 0, 0}, IDENTITY);
    for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
        float at[3] = {values[i], values[i + 1], values[i + 2]};
        ZIZviewpoint_setposition(((viewpoint_entity*)cam)->viewpoint, at);
        vrml_write_camera(cam);
        float got[3];
        ZIZviewpoint_getposition(((viewpoint_entity*)cam)->viewpoint, got);
        vector_half_turn_x(got);
        // Turned past the float range: no text (checked elsewhere).
        if (!std::isfinite(got[0]) || !std::isfinite(got[1]) || !std::isfinite(got[2])) continue;
        ASSERT_NE(cam->vrml_text, nullptr);
        const std::string want =
            "\t\tposition " + printed(got[0]) + " " + printed(got[1]) + " " + printed(got[2]) + "\n";
        EXPECT_NE(std::string(cam->vrml_text).find(want), std::string::npos) << want;
    }
    entity_rec* lamp = light("Lamp", LIGHT_POINT, ZIZlight_newpoint(std::array<float, 3>{0, 0, 0}.data(), 0.5f));
    for (int j = 1; j < 128; j += 2) {
        const float v = (float)j / 128.0f;
        ZIZlight_setintensity(((light_entity*)lamp)->light, v);
        vrml_write_light(lamp);
        ASSERT_NE(lamp->vrml_text, nullptr);
        EXPECT_NE(std::string(lamp->vrml_text).find("\tintensity " + printed(v) + "\n"), std::string::npos)
            << printed(v);
    }
}
