// Device arguments, the command line's passes, the device table and the
// scene-wide sensor settings.
#include "apptest.h"

#include "model/enviro.h"
#include "model/sensor.h"

#include <cmath>
#include <cstdlib>

namespace {

/* A registry and universe with fresh sensor counters, and the serial ports
 * pointed at paths that do not exist, so no case touches a real device. */
class Sensors : public UniverseTest {
  protected:
    // The base fixture is set up first. The display mode of 1 is the baseline that the
    // command-line table expects when no word changes it, and fly mode starts at 1, so a case
    // about switching it on has to clear it first.
    void SetUp() override {
        UniverseTest::SetUp();
        sensor_counters_reset();
        sensor_set_mouse(nullptr);
        sensor_set_fly_mode(1);
        app_set_verbose(0);
        workspace_set_display_mode(1);
        setenv("ZIZCOM1", "/nonexistent/kel-com1", 1);
        setenv("ZIZCOM2", "/nonexistent/kel-com2", 1);
    }
    // The variables are removed, not put back to earlier values. The mouse pointer is dropped
    // before the base teardown, so nothing can reach a sensor through it afterwards.
    void TearDown() override {
        unsetenv("ZIZCOM1");
        unsetenv("ZIZCOM2");
        sensor_set_mouse(nullptr);
        UniverseTest::TearDown();
    }
    /* Every Sensor entity and its engine sensor gone, and no mouse. */
    static void remove_sensors() {
        // Each round asks for the first Sensor again instead of continuing from e, because e has
        // just been freed and cannot serve as the place to go on from.
        for (entity_rec* e = entity_get_next(nullptr, KIND_SENSOR); e != nullptr;
             e = entity_get_next(nullptr, KIND_SENSOR)) {
            // The engine sensor goes first: its pointer is kept in the entity, so freeing the
            // entity before this would lose it.
            ZIZsensor_delete(((sensor_entity*)e)->sensor);
            entity_free(e);
        }
        // The mouse may be among the sensors just deleted, and the pointer would otherwise dangle
        // into the next case.
        sensor_set_mouse(nullptr);
    }
    // Counts by walking the engine's own list, not the entity registry, so a case can tell an
    // engine sensor left without an entity, or opened twice behind one entity.
    static int engine_sensor_count() {
        int n = 0;
        for (ZIZsensor* s = ZIZuniverse_getsensors(); s != nullptr; s = ZIZsensor_next(s)) ++n;
        return n;
    }
};

const char* const BAD_PORT = "bad port number (should be 1 or 2) in argument '%s' \n";

// Ports are written from 1 and come out from 0; v adds 2 to the flags and m adds 4. So "-s2vm"
// gives port 1, unit 1, flags 6. The mouse may leave its port out, while "-s" without one is
// refused. For a bird the unit digit is optional: "-a12m" is unit 2, "-a1m" unit 1. Fastrak takes
// whatever follows the port as its unit, so the m of "-f1m" becomes 109 - 48 = 61 and sets no
// flag. The stray x of "-j1x" is ignored without a warning.
TEST_F(Sensors, ArgumentParseTable) {
    struct Case {
        const char* word;
        s32 kind, port, unit, flags;
        const char* warning;  // with %s for the word; null: none
    };
    for (const Case& c : std::vector<Case>{
             {"-m", SENSOR_MOUSE, 0, 1, 0, nullptr},
             {"-m2v", SENSOR_MOUSE, 1, 1, 2, nullptr},
             {"-mvm", SENSOR_MOUSE, 0, 1, 6, nullptr},
             {"-m1m", SENSOR_MOUSE, 0, 1, 4, nullptr},
             {"-m3", 0, 0, 0, 0, BAD_PORT},
             {"-s1", SENSOR_SPACEBALL, 0, 1, 0, nullptr},
             {"-s2vm", SENSOR_SPACEBALL, 1, 1, 6, nullptr},
             {"-s3", 0, 0, 0, 0, BAD_PORT},
             {"-s0", 0, 0, 0, 0, BAD_PORT},
             {"-s", 0, 0, 0, 0, BAD_PORT},
             {"-a12m", SENSOR_BIRD, 0, 2, 4, nullptr},
             {"-a1m", SENSOR_BIRD, 0, 1, 4, nullptr},
             {"-a2", SENSOR_BIRD, 1, 1, 0, nullptr},
             {"-f12v", SENSOR_FASTRAK, 0, 2, 2, nullptr},
             {"-f1m", SENSOR_FASTRAK, 0, 'm' - '0', 0, nullptr},  // m is the unit character
             {"-f1", 0, 0, 0, 0, "missing unit number in argument '%s' \n"},
             {"-x2", SENSOR_SPACECONTROL, 1, 1, 0, nullptr},
             {"-l1v", SENSOR_LOGITECH, 0, 1, 2, nullptr},
             {"-p2m", SENSOR_POLHEMUS, 1, 1, 4, nullptr},
             {"-v1", SENSOR_CRYSTALEYES, 0, 1, 0, nullptr},
             {"-b1", SENSOR_BOOM, 0, 1, 0, nullptr},
             {"-g1", SENSOR_GEOBALL, 0, 1, 0, nullptr},
             {"-j1x", SENSOR_JOYSTICK, 0, 1, 0, nullptr},
             {"-q1", 0, 0, 0, 0, "unrecognised argument '%s' \n"},
             {"-", 0, 0, 0, 0, "unrecognised argument '%s' \n"},
         }) {
        xvt_responder_clear();
        // Starting from -1 shows whether the parser wrote each output, since 0 is a valid port and
        // flag value and also marks a refused word in kind.
        s32 kind = -1, port = -1, unit = -1, flags = -1;
        sensor_arg_parse(c.word, &kind, &port, &unit, &flags);
        EXPECT_EQ(kind, c.kind) << c.word;
        // For a refused word just the zero kind is checked; the other three outputs are left open.
        if (c.kind != 0) {
            EXPECT_EQ(port, c.port) << c.word;
            EXPECT_EQ(unit, c.unit) << c.word;
            EXPECT_EQ(flags, c.flags) << c.word;
        }
        std::vector<std::string> w = dialogs_of(XVT_RESP_WARNING);
        if (c.warning == nullptr) {
            EXPECT_TRUE(w.empty()) << c.word;
        } else {
            char text[128];
            std::snprintf(text, sizeof text, c.warning, c.word);
            // Comparing the whole list also fails on a second warning, not just on a wrong text.
            EXPECT_EQ(w, std::vector<std::string>{text}) << c.word;
        }
    }
}

// The reverse of the parse table: the text has no leading dash, the port is written from 1 again,
// and v comes before m. Fastrak on port 1, unit 1 with flags 2 is "f21v". A bird's unit is written
// even when it is 1, as in "a1vm". Kinds without a command-line letter give an empty text.
TEST_F(Sensors, ArgumentStringTableAndRoundTrip) {
    struct Case {
        s32 kind, port, unit, flags;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {SENSOR_FASTRAK, 1, 1, 2, "f21v"},
             {SENSOR_BIRD, 0, 1, 6, "a1vm"},
             {SENSOR_BIRD, 1, 3, 4, "a23m"},
             {SENSOR_MOUSE, 0, 1, 6, "mvm"},
             {SENSOR_MOUSE, 1, 1, 2, "mv"},  // the mouse is written without its port
             {SENSOR_SPACEBALL, 0, 1, 0, "s1"},
             {SENSOR_SPACECONTROL, 1, 1, 4, "x2m"},
             {SENSOR_LOGITECH, 0, 1, 2, "l1v"},
             {SENSOR_POLHEMUS, 1, 1, 0, "p2"},
             {SENSOR_CRYSTALEYES, 0, 1, 6, "v1vm"},
             {SENSOR_BOOM, 0, 1, 0, "b1"},
             {SENSOR_GEOBALL, 1, 1, 0, "g2"},
             {SENSOR_JOYSTICK, 0, 1, 2, "j1v"},
             {SENSOR_GLOBALL, 0, 1, 2, ""},
             {SENSOR_GRAVIS, 0, 1, 0, ""},
             {SENSOR_CYBERMAN, 0, 1, 6, ""},
         }) {
        sensor_new(nullptr, "s", c.kind, c.port, c.unit, c.flags, 0);
        entity_rec* e = sensor_find(c.kind, c.port, c.unit);
        ASSERT_NE(e, nullptr);
        // The buffer starts with junk so that the kinds with an empty text prove it was really
        // written.
        char text[SENSOR_ARG_MAX] = "junk";
        sensor_arg_string(e, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.kind;
        // The mouse is left out because its port is not written: port 1 gives "mv", which would
        // parse back as port 0. An empty text would leave a bare "-", which the parser refuses.
        if (c.text[0] != '\0' && c.kind != SENSOR_MOUSE) {
            std::string word = std::string("-") + text;
            s32 kind, port, unit, flags;
            sensor_arg_parse(word.c_str(), &kind, &port, &unit, &flags);
            EXPECT_EQ(kind, c.kind) << word;
            EXPECT_EQ(port, c.port) << word;
            EXPECT_EQ(unit, c.unit) << word;
            EXPECT_EQ(flags, c.flags) << word;
        }
        // Freed in each round so that sensor_find in a later round cannot meet an earlier row's
        // entity.
        entity_free(e);
    }
    // A small buffer is cut, never overrun.
    sensor_new(nullptr, "s", SENSOR_FASTRAK, 1, 1, 6, 0);
    // Room for two characters and the terminator, while the full text would be "f21vm".
    char small[3] = "xx";
    sensor_arg_string(sensor_find(SENSOR_FASTRAK, 1, 1), small, sizeof small);
    EXPECT_STREQ(small, "f2");
}

TEST_F(Sensors, SameWordTwiceOpensOneDevice) {
    // With Verbose off the report of a repeated device goes to standard output, so the text is
    // captured here and taken before the checks.
    StdoutCapture out;
    sensor_arg_apply("-mvm", true);
    sensor_arg_apply("-mvm", true);
    // This word has neither v nor m, so it also brings the unused warning counted below, although
    // no second device is opened.
    sensor_arg_apply("-m1", true);  // the same kind, port and unit in another spelling
    std::string text = out.take();
    EXPECT_EQ(count_of(KIND_SENSOR), 1);
    EXPECT_EQ(engine_sensor_count(), 1);
    entity_rec* e = entity_find_by_name("mouse1", KIND_SENSOR);
    ASSERT_NE(e, nullptr);
    // The counter stands at 1 after the reset, so 2 means one device was numbered although three
    // words were applied.
    EXPECT_EQ(sensor_kind_counter(SENSOR_MOUSE), 2) << "the counter rose once";
    EXPECT_EQ(((sensor_entity*)e)->sensor, sensor_mouse());
    EXPECT_EQ(e->engine, (void*)sensor_mouse());
    EXPECT_FALSE(e->modified);
    // Three words give two reports. The second search starts one character past the first hit, so
    // it cannot find the same report again.
    std::size_t first = text.find("Message: sensor already initalised 'mouse' (skipping initalisation)\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("sensor already initalised", first + 1), std::string::npos) << text;
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).size() == 1u) << "only -m1's unused warning";

    // With Verbose on the report is a warning dialog.
    xvt_responder_clear();
    app_set_verbose(1);
    {
        StdoutCapture quiet;
        sensor_arg_apply("-mv", true);
    }
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING,
                             "sensor already initalised 'mouse' (skipping initalisation)\n"));
    EXPECT_EQ(count_of(KIND_SENSOR), 1);
}

TEST_F(Sensors, NoSensorWordFallsBackToAMouseWithItsWarning) {
    // Writable arrays, because argv holds plain char pointers and a string literal does not
    // convert to one.
    static char prog[] = "kelgui", c[] = "-c";
    char* argv[] = {prog, c, nullptr};
    {
        StdoutCapture quiet;
        // The pass with false takes the display mode from the words but opens no device and does
        // not fall back to a mouse. The same words are then given again with true.
        command_line_apply(2, argv, false);
    }
    EXPECT_EQ(workspace_display_mode(), 4);
    EXPECT_EQ(count_of(KIND_SENSOR), 0);
    EXPECT_TRUE(dialogs_of(XVT_RESP_WARNING).empty()) << "the first pass opens nothing";
    {
        StdoutCapture quiet;
        command_line_apply(2, argv, true);
    }
    EXPECT_EQ(dialogs_of(XVT_RESP_WARNING),
              std::vector<std::string>{"No sensors found starting with a mouse"});
    entity_rec* e = entity_find_by_name("mouse1", KIND_SENSOR);
    ASSERT_NE(e, nullptr);
    const sensor_entity* s = (const sensor_entity*)e;
    // The fallback mouse serves both uses, unlike a plain "-m", which parses to no flags at all.
    EXPECT_EQ(s->use_flags, SENSOR_USE_VIEWPOINT | SENSOR_USE_MANIPULATOR);
    EXPECT_EQ(s->device_kind, SENSOR_MOUSE);
    EXPECT_EQ(s->port, 0);
    EXPECT_EQ(s->unit, 1);
    EXPECT_NE(sensor_mouse(), nullptr);
    EXPECT_NE(e->ops->op_save, nullptr) << "a Sensor is saved with the project";
    EXPECT_EQ(e->ops->op_delete, nullptr) << "no command deletes a Sensor";
}

// With apply false just the display mode changes. With true, every row ends with one sensor:
// either the word's own mouse or the fallback. A plain "-m" is warned about as unused but still
// counts as a sensor, so no fallback follows. "-f1" shows the order of the messages: first the
// parser's, then the one for the unrecognised sensor, then the fallback's.
TEST_F(Sensors, CommandLinePassesTable) {
    struct Case {
        std::vector<std::string> words;
        bool apply;
        int display_mode;
        int sensors;
        std::vector<std::string> warnings;
    };
    for (const Case& c : std::vector<Case>{
             {{"-n", "-s1"}, false, 0x20, 0, {}},
             {{"-c", "-mv"}, false, 4, 0, {}},
             {{"-n", "-mv"}, true, 0x20, 1, {}},
             {{"-m"}, true, 1, 1, {"found a sensor apparently unused\n"}},
             {{"-q"}, true, 1, 1,
              {"unrecognised argument '-q' \n", "found an unrecognised sensor in argument '-q'\n",
               "No sensors found starting with a mouse"}},
             {{"-g1v"}, true, 1, 1,
              {"problem opening sensor: 'geoball'\n", "No sensors found starting with a mouse"}},
             {{"-b1v"}, true, 1, 1,
              {"unrecognised sensor type '2'\n", "No sensors found starting with a mouse"}},
             // Serial trackers whose port cannot be opened.
             {{"-a1v"}, true, 1, 1,
              {"problem opening sensor: 'bird'\n", "No sensors found starting with a mouse"}},
             {{"-a12v"}, true, 1, 1,
              {"problem opening sensor: 'bird'\n", "No sensors found starting with a mouse"}},
             {{"-f21v"}, true, 1, 1,
              {"problem opening sensor: 'fastrak'\n", "No sensors found starting with a mouse"}},
             {{"-p1m"}, true, 1, 1,
              {"problem opening sensor: 'polhemus'\n", "No sensors found starting with a mouse"}},
             {{"-l2v"}, true, 1, 1,
              {"problem opening sensor: 'logitech'\n", "No sensors found starting with a mouse"}},
             {{"-v1v"}, true, 1, 1,
              {"problem opening sensor: 'crystaleyesvr'\n", "No sensors found starting with a mouse"}},
             {{"-f1"}, true, 1, 1,
              {"missing unit number in argument '-f1' \n",
               "found an unrecognised sensor in argument '-f1'\n",
               "No sensors found starting with a mouse"}},
         }) {
        // A mouse left from the row before would count as a sensor already there and change both
        // the count and the warnings. The kind counters are not reset here, so the rows do not
        // check entity names.
        remove_sensors();  // every case starts without sensors
        // The "-n" and "-c" rows leave their mode behind, and later rows expect 1.
        workspace_set_display_mode(1);
        xvt_responder_clear();
        std::vector<std::string> words = {"kelgui"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The pointers lead into the strings of words, so words must be complete before they are
        // taken and must not grow until the call is over.
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        {
            StdoutCapture quiet;
            command_line_apply((int)argv.size(), argv.data(), c.apply);
        }
        EXPECT_EQ(workspace_display_mode(), c.display_mode) << c.words[0];
        EXPECT_EQ(count_of(KIND_SENSOR), c.sensors) << c.words[0];
        EXPECT_EQ(dialogs_of(XVT_RESP_WARNING), c.warnings) << c.words[0];
    }
}

// sensor_arg_apply handles one word and has no mouse fallback, which belongs to
// command_line_apply. That is why the count here is 0, where the command-line table has 1 for a
// failed device.
TEST_F(Sensors, SerialDeviceThatDoesNotAnswerLeavesNoEntity) {
    {
        StdoutCapture quiet;
        sensor_arg_apply("-s1v", true);
        sensor_arg_apply("-x2m", true);
    }
    EXPECT_EQ(count_of(KIND_SENSOR), 0);
    EXPECT_EQ(engine_sensor_count(), 0);
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "problem opening sensor: 'spaceball'\n"));
    EXPECT_TRUE(dialog_shown(XVT_RESP_WARNING, "problem opening sensor: 'spacecontrol'\n"));
    // A failed opening uses up no number: the counter is still at its starting 1.
    EXPECT_EQ(sensor_kind_counter(SENSOR_SPACEBALL), 1);
}

TEST_F(Sensors, MouseViewpointOnlyFliesAndClearingKeepsSensors) {
    // Cleared first because SetUp turns it on; otherwise the check below would pass without the
    // word doing anything.
    sensor_set_fly_mode(0);
    {
        StdoutCapture quiet;
        sensor_arg_apply("-mv", true);
    }
    EXPECT_EQ(sensor_fly_mode(), 1);
    // Clearing the universe must leave the Sensor entity in the registry.
    universe_clear();
    EXPECT_EQ(count_of(KIND_SENSOR), 1);
}

TEST_F(Sensors, SceneWideDefaults) {
    {
        StdoutCapture quiet;
        sensor_arg_apply("-mvm", true);
    }
    ZIZsensor* s = sensor_mouse();
    // A non-zero value first, so that the 0 read after the reset shows it did something.
    ZIZsensor_setconstraints(s, 0x3f);
    sensors_reset();
    EXPECT_EQ(ZIZsensor_getconstraints(s), 0);
    sensors_set_angularrate();
    EXPECT_FLOAT_EQ(ZIZsensor_getangularrate(s), 0.4f);

    // The terrain gives the universe an extent, so its radius can serve as a measure for the
    // sensitivity.
    ZIZobject* box = ZIZterrain_newflat(0.0f, 1, 1, 0.0f, 0.0f, 40.0f, 40.0f, 0xFFF, 0xFFF, 1);
    ASSERT_NE(box, nullptr);
    // With nothing selected the sensitivity is a tenth of the universe's radius; with an object
    // selected, a tenth of that object's radius. The second call below must therefore replace the
    // first value.
    sensors_set_sensitivity();
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(s), 0.1f * ZIZuniverse_getradius());
    entity_rec* obj = make(KIND_OBJECT, "box1");
    // The entity is made without geometry, so the terrain is hung on it by hand to give the
    // selection a radius.
    obj->node = box;
    selection_add(obj);
    sensors_set_sensitivity();
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(s), 0.1f * ZIZobject_getradius(box));
    selection_clear();
}

}  // namespace

namespace {

/* Flying puts a sensor that serves the viewpoint on the current viewpoint,
 * so the mouse flies the view; a sensor without the flag stays off it. */
TEST_F(Sensors, FlyingAttachesViewpointSensorsToTheCurrentViewpoint) {
    struct Case {
        const char* word;
        bool moves;
    };
    // Flags 6 and 2 contain the viewpoint bit and must move the view; "-mm" has 4 alone and must
    // not.
    for (const Case& c : std::vector<Case>{{"-mvm", true}, {"-mv", true}, {"-mm", false}}) {
        remove_sensors();
        {
            StdoutCapture quiet;
            sensor_arg_apply(c.word, true);
        }
        ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
        ASSERT_NE(vp, nullptr);
        mouse_sensor_set_flying(true);
        // A shift of 2 along z with the identity quaternion, so no rotation is mixed into the
        // movement.
        const float t[3] = {0.0f, 0.0f, 2.0f}, q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // The reading is written straight into the sensor, so no real mouse input is needed.
        ZIZsensor_setrecord(sensor_mouse(), t, q);
        float before[3], after[3];
        ZIZviewpoint_getposition(vp, before);
        ZIZviewpoint_updatesensors(vp);
        ZIZviewpoint_getposition(vp, after);
        const bool moved = before[0] != after[0] || before[1] != after[1] || before[2] != after[2];
        EXPECT_EQ(moved, c.moves) << c.word;
        // If the second call attached the sensor again, one update would apply the record twice
        // and move the view by 4 instead of 2.
        mouse_sensor_set_flying(true);  // twice: still attached once
        ZIZviewpoint_getposition(vp, before);
        ZIZviewpoint_updatesensors(vp);
        ZIZviewpoint_getposition(vp, after);
        if (c.moves) {
            // The changes on all three axes are added up, so the check does not depend on which
            // axis the view moves along, as long as it is a single one.
            EXPECT_NEAR(std::fabs(after[2] - before[2]) + std::fabs(after[0] - before[0]) +
                            std::fabs(after[1] - before[1]),
                        2.0f, 1e-3)
                << c.word;
        }
        sensor_set_mouse(nullptr);
    }
}

}  // namespace
