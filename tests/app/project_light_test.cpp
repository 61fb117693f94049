// The light statements of the project file: the words each version takes,
// every type written and read back, the engine's refusal of an eighth light
// and the statements that then name a missing light.
#include "apptest.h"

#include "documents/project_light.h"
#include "model/light.h"

#include "core/universe.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

int lights_on() {
    int n = 0;
    for (ZIZlight* l = ZIZuniverse_getlights(); l != nullptr; l = ZIZlight_next(l)) ++n;
    return n;
}

class LightStatements : public UniverseTest {
  protected:
    void SetUp() override {
        UniverseTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kel_lights_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::snprintf(workspace_project()->directory, sizeof workspace_project()->directory, "%s",
                      dir_.c_str());
        make(KIND_ENVIRONMENT, "environment");
        app_set_verbose(1);
        const char* files[ICON_COUNT] = {"",         "light.nff", "p_light.nff",  "light.nff",
                                         "pathicon.nff", "nodeicon.nff", "axis.nff", "polycg.nff",
                                         "view.nff", "plane.nff", "sphtool1.nff", "halfcyl.nff"};
        for (int i = 0; i < ICON_COUNT; ++i) icon_table_set(i, files[i], i == 0 ? 0 : 1, 0.1f);
        StdoutCapture quiet;
        icons_load(true);
    }
    void TearDown() override {
        app_set_verbose(0);
        fs::remove_all(dir_);
        UniverseTest::TearDown();
    }
    /* Reads a whole project of the given version holding the statements;
     * the standard output into *out. */
    bool read(const char* version, const std::string& statements, std::string* out = nullptr) {
        write_all(dir_ / "p.kel", std::string("Kelmora Version ") + version + "; \n\n// LIGHTS;\n" +
                                      statements + "\nend; \n");
        StdoutCapture cap;
        bool ok = env_file_read((dir_ / "p.kel").c_str());
        std::string o = cap.take();
        if (out != nullptr) *out = o;
        return ok;
    }
    fs::path dir_;
};

// Which words after "light" each version takes. Every statement is tried
// alone after a directed light "sun" exists (made by the form of its
// version), so a changing statement finds its light.
TEST_F(LightStatements, WordsEachVersionTakes) {
    struct Case {
        const char* version;
        const char* statement;
        bool taken;
    };
    const Case cases[] = {
        {"3.90", "light directed d1 intensity 0.5 extents 1 1 1;", true},
        {"3.90", "light point p1 intensity 0.5 extents 1 1 1;", true},
        {"3.90", "light spot s1 intensity 0.5 exponant 2 angle 0.5 extents 1 1 1;", true},
        {"3.90", "light attenuation sun 1 0 0;", true},
        {"3.90", "light position sun 1 2 3;", true},
        {"3.90", "light direction sun 0 1 0;", true},
        {"3.90", "light colour sun 10 20 30;", true},
        {"3.90", "light new n1 0.5 0;", false},
        {"3.90", "light ambient 0.3;", false},
        {"2.90", "light new n1 0.5 0;", false},
        {"2.90", "light colour sun 10 20 30;", true},
        {"2.80", "light new n1 0.5 0;", true},
        {"2.80", "light ambient 0.3;", true},
        {"2.80", "light attenuation sun 1 0 0;", true},
        {"2.80", "light position sun 1 2 3;", true},
        {"2.80", "light direction sun 0 1 0;", true},
        {"2.80", "light colour sun 10 20 30;", false},
        {"2.80", "light directed d1 intensity 0.5 extents 1 1 1;", false},
        {"2.80", "light point p1 intensity 0.5 extents 1 1 1;", false},
        {"2.80", "light spot s1 intensity 0.5 exponant 2 angle 0.5 extents 1 1 1;", false},
        {"3.90", "light shine sun;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.statement);
        xvt_responder_clear();
        const bool older = std::string(c.version) < "2.90";
        const std::string sun = older ? "light new sun 0.5 0;\n"
                                      : "light directed sun intensity 0.5 extents 1 1 1;\n";
        std::string out;
        ASSERT_TRUE(read(c.version, sun + c.statement, &out));
        ASSERT_NE(light_find_by_name("sun"), nullptr);
        std::string word = c.statement + 6;
        word = word.substr(0, word.find(' '));
        const bool refused =
            dialog_shown(XVT_RESP_WARNING, "skipping unrecognised key word '" + word + "'\n");
        EXPECT_EQ(refused, !c.taken);
        EXPECT_TRUE(dialogs_of(XVT_RESP_ERROR).empty());
    }
}

// What the taken statements do, by version: the older creating statement
// makes a directed light whatever its second number, sized to the world;
// the older ambient statement sets the ambient intensity.
TEST_F(LightStatements, OlderFormsMakeDirectedLightsAndSetTheAmbient) {
    std::string out;
    ASSERT_TRUE(read("2.80",
                     "light new old1 0.4 7;\nlight ambient 0.35;\n"
                     "light position old1 1 2 3;\nlight direction old1 0 0 -2;\n",
                     &out));
    ZIZlight* l = light_find_by_name("old1");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ZIZlight_gettype(l), LIGHT_DIRECTED);
    EXPECT_FLOAT_EQ(ZIZlight_getintensity(l), 0.4f);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.35f);
    EXPECT_NE(out.find("setting ambient light to 0.350000\n"), std::string::npos) << out;
    float d[3], p[3], icon_p[3], icon_y[3];
    ZIZlight_getdirection(l, d);
    ZIZlight_getposition(l, p);
    entity_rec* e = entity_find_by_name("old1", KIND_LIGHT);
    ZIZobject_getposition(e->node, icon_p);
    ZIZobject_getaxis(e->node, 1, icon_y);
    const float down[3] = {0, 0, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(d[i], down[i], 1e-5);
        EXPECT_NEAR(icon_y[i], d[i], 1e-4);
        EXPECT_NEAR(p[i], (float)(i + 1), 1e-5);
        EXPECT_NEAR(icon_p[i], p[i], 1e-4);
    }
    // The icon is sized to the world: 0.02 of its radius (at least 3).
    const float world = std::max(ZIZuniverse_getradius(), 3.0f);
    EXPECT_NEAR(ZIZobject_getradius(e->node), 0.02f * world, 0.02f * world * 0.05f);
    EXPECT_FALSE(e->modified);
}

// Every type written and read back: type, intensity, spot exponent and
// angle, attenuation, position, direction, colour and the icon's extents;
// lights read from a file are not modified.
TEST_F(LightStatements, EveryTypeRoundTrips) {
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    const float at[3] = {3, -2, 7};
    ZIZviewpoint_setposition(vp, at);
    const float look[3] = {0, 0.6f, 0.8f};
    ZIZviewpoint_setdirection(vp, look);
    light_entity* sun = light_generate("sun", LIGHT_DIRECTED, 0.9f, vp);
    light_entity* lamp = light_generate("lamp", LIGHT_POINT, 0.3f, vp);
    light_entity* spot = light_generate("spot", LIGHT_SPOT, 0.55f, vp);
    ASSERT_TRUE(sun && lamp && spot);
    ZIZlight_setattenuation(lamp->light, 1.5f, 0.2f, 0.05f);
    ZIZlight_setexponent(spot->light, 20.0f);
    ZIZlight_setangle(spot->light, 0.3f);
    ZIZlight_setattenuation(spot->light, 1.0f, 0.5f, 0.0f);
    lamp->head.ops->op_set_colour(&lamp->head, 255, 200, 120);
    const float step[3] = {-4, 1, 2};
    lamp->head.ops->op_translate(&lamp->head, step, 1);
    spot->head.ops->op_rotate(&spot->head, 1, 0.8f, 1);
    const float stretch[3] = {2.0f, 1.0f, 3.0f};
    spot->head.ops->op_scale(&spot->head, stretch);

    struct Held {
        std::string name;
        light_params p;
        float extents[3];
    };
    std::vector<Held> before;
    for (light_entity* l : {sun, lamp, spot}) {
        Held h{l->head.name, {}, {}};
        light_params_read(l->light, &h.p);
        ZIZobject_getextents(l->head.node, h.extents);
        before.push_back(h);
    }
    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_write((dir_ / "lights.kel").c_str()));
    }
    const std::string text = read_all(dir_ / "lights.kel");
    EXPECT_NE(text.find("light spot spot intensity 0.550000 exponant 20.000000 angle 0.300000 "
                        "extents "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("light attenuation lamp 1.500000 0.200000 0.050000;\n"), std::string::npos);
    EXPECT_NE(text.find("light colour lamp 255 200 120; \n"), std::string::npos);
    // Oldest first, the order they are read back in.
    EXPECT_LT(text.find("light directed sun"), text.find("light point lamp"));
    EXPECT_LT(text.find("light point lamp"), text.find("light spot spot"));

    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_read((dir_ / "lights.kel").c_str()));
    }
    EXPECT_EQ(count_of(KIND_LIGHT), 3);
    EXPECT_EQ(lights_on(), 3);
    for (const Held& h : before) {
        SCOPED_TRACE(h.name);
        entity_rec* e = entity_find_by_name(h.name.c_str(), KIND_LIGHT);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->modified);
        light_params now;
        light_params_read(light_of(e), &now);
        EXPECT_EQ(now.type, h.p.type);
        EXPECT_EQ(((light_entity*)e)->type, h.p.type);
        EXPECT_NEAR(now.intensity, h.p.intensity, 1e-5);
        EXPECT_NEAR(now.exponent, h.p.exponent, 1e-5);
        EXPECT_NEAR(now.angle, h.p.angle, 1e-5);
        float icon_p[3], icon_y[3], extents[3];
        ZIZobject_getposition(e->node, icon_p);
        ZIZobject_getaxis(e->node, 1, icon_y);
        ZIZobject_getextents(e->node, extents);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(now.attenuation[i], h.p.attenuation[i], 1e-5);
            EXPECT_NEAR(now.position[i], h.p.position[i], 1e-4);
            EXPECT_NEAR(now.direction[i], h.p.direction[i], 1e-4);
            EXPECT_NEAR(icon_p[i], h.p.position[i], 1e-4) << "the icon stands at the light";
            EXPECT_NEAR(icon_y[i], h.p.direction[i], 1e-3) << "the icon points along it";
            EXPECT_NEAR(extents[i], h.extents[i], 1e-3);
        }
        EXPECT_EQ(std::vector<int>({now.red, now.green, now.blue}),
                  std::vector<int>({h.p.red, h.p.green, h.p.blue}));
    }
    EXPECT_EQ(ZIZobject_numpolys(entity_find_by_name("lamp", KIND_LIGHT)->node),
              ZIZobject_numpolys(icon_object(ICON_LIGHT_POINT)));

    // Saved again: the same lights, written alike.
    {
        StdoutCapture quiet;
        ASSERT_TRUE(env_file_write((dir_ / "again.kel").c_str()));
    }
    const std::string again = read_all(dir_ / "again.kel");
    EXPECT_EQ(again.substr(again.find("// LIGHTS;")), text.substr(text.find("// LIGHTS;")));
}

// An eighth light in a file is refused by the engine: its error names it,
// its later statements report it missing, and reading goes on.
TEST_F(LightStatements, EighthLightInAFileAndItsStatementsReportedMissing) {
    std::string file;
    for (int i = 1; i <= 8; ++i)
        file += "light point p" + std::to_string(i) + " intensity 0.5 extents 1 1 1; \n";
    file += "light attenuation p8 1 0 0;\nlight position p8 1 2 3; \nlight direction p8 0 1 0; \n"
            "light colour p8 1 2 3; \nlight position p7 4 5 6; \n";
    std::string out;
    ASSERT_TRUE(read("3.90", file, &out));
    EXPECT_EQ(count_of(KIND_LIGHT), 7);
    EXPECT_EQ(lights_on(), 7);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to create light 'p8' while loading .kel file\n"));
    for (const char* m : {"uninitalised 1 light 'p8' referenced in enviroment file\n",
                          "uninitalised  2 light 'p8' referenced in enviroment file\n",
                          "uninitalised 3 light 'p8' referenced in enviroment file\n"})
        EXPECT_NE(out.find(m), std::string::npos) << m << out;
    const std::string first = "uninitalised 1 light 'p8' referenced in enviroment file\n";
    std::size_t count = 0;
    for (std::size_t at = out.find(first); at != std::string::npos; at = out.find(first, at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << "attenuation and position report it alike";
    float p[3];
    ZIZlight_getposition(light_find_by_name("p7"), p);
    EXPECT_FLOAT_EQ(p[2], 6.0f) << "reading went on";
}

// Bad statements: an invalid name, missing numbers, a spot the engine
// refuses; none makes a light and none stops the reading.
TEST_F(LightStatements, BadStatementsAreSkipped) {
    std::string out;
    ASSERT_TRUE(read("3.90",
                     "light directed intensity 0.5 extents 1 1 1;\n"        // no name
                     "light point p1 intensity nan extents 1 1 1;\n"        // no number
                     "light spot s1 intensity 0.5 exponant 0.5 angle 0.5 extents 1 1 1;\n"
                     "light spot s2 intensity 0.5 exponant 2 angle 2 extents 1 1 1;\n"
                     "light directed d1 intensity 0.5;\n"                   // no extents
                     "light colour d1 1 2;\n"
                     "light point ok1 intensity 0.5 extents 1 1 1;\n",
                     &out));
    EXPECT_EQ(count_of(KIND_LIGHT), 1);
    EXPECT_NE(light_find_by_name("ok1"), nullptr);
    EXPECT_EQ(lights_on(), 1);
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to create light 's1' while loading .kel file\n"));
    EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, "unable to create light 's2' while loading .kel file\n"));
}

// An icon model that cannot be copied: its error names the model file and
// the engine keeps no light for it.
TEST_F(LightStatements, MissingIconModelNamesItsFileAndLeavesNoLight) {
    icons_free();
    struct Case {
        const char* statement;
        const char* model;
    };
    for (const Case& c : {Case{"light point p1 intensity 0.5 extents 1 1 1;", "p_light.nff"},
                          Case{"light directed d1 intensity 0.5 extents 1 1 1;", "light.nff"}}) {
        xvt_responder_clear();
        ASSERT_TRUE(read("3.90", c.statement));
        EXPECT_TRUE(dialog_shown(XVT_RESP_ERROR, std::string("unable to create light icon '") +
                                                     c.model + "' while loading .kel file\n"));
        EXPECT_EQ(count_of(KIND_LIGHT), 0);
        EXPECT_EQ(lights_on(), 0);
        EXPECT_EQ(_ZIZuniverse_get()->lightsoff, nullptr);
    }
}

// Every prefix of a LIGHTS section, and the same section with bytes
// overwritten at fixed places, reads without harm: lights are made only
// from whole statements, never more than the engine keeps.
TEST_F(LightStatements, HostileSectionsNeverHarmTheReading) {
    const std::string section =
        "light spot s1 intensity 0.550000 exponant 20.000000 angle 0.300000 extents 0.1 0.1 0.1; \n"
        "light attenuation s1 1.000000 0.500000 0.000000;\n"
        "light position s1 3.000000 -2.000000 7.000000; \n"
        "light direction s1 0.573885 0.600000 0.557365; \n"
        "light colour s1 255 255 255; \n"
        "light point p1 intensity 0.300000 extents 0.094140 0.094140 0.094140; \n"
        "light colour p1 255 200 120; \n";
    for (std::size_t n = 0; n <= section.size(); n += 3) {
        xvt_responder_clear();
        (void)read("3.90", section.substr(0, n));  // a cut statement may swallow the end
        EXPECT_LE(count_of(KIND_LIGHT), 2);
        EXPECT_EQ(lights_on(), count_of(KIND_LIGHT)) << "every light shining has its entity";
    }
    const char junk[] = {'\0', ';', ' ', '-', '9', 'e', '\xff', 'x'};
    for (std::size_t at = 0; at < section.size(); at += 7) {
        std::string bad = section;
        bad[at] = junk[at % sizeof junk];
        xvt_responder_clear();
        (void)read("3.90", bad);
        EXPECT_EQ(lights_on(), count_of(KIND_LIGHT)) << at;
    }
}

}  // namespace
