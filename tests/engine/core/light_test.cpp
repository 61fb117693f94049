// Lights: creation limits (intensity, seven slots, zero directions, spot
// angle and exponent), the lowest free slot handed out again, switching and
// deletion across the two lists, setters that ignore what is out of range,
// and light files: a round trip, the reader's cases, outside input that is
// not a finite number, the hostile sweep and a save that cannot be written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../save_targets.h"
#include "../report_capture.h"
#include "core/light.h"
#include "core/universe.h"
#include "ziz.h"

namespace {

// Drives lights through creation, switching, setters and files, and compares the light lists and
// the printed warnings with what is expected. The universe holds one list of lights that are on
// and one of those that are off; a light that is on occupies one of seven numbered slots. Each
// test gets a new universe, reset slots and its own temporary directory. File tests write text
// into that directory, load it with the output captured, and then inspect the on list.
class LightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both resets come before the new universe, so that slot numbers start at 1 whatever an
        // earlier test left switched on.
        _ZIZuniverse_resetstate();
        _ZIZlight_resetslots();
        // What creating the universe prints is captured and dropped, which keeps it out of the
        // test's own output.
        report_capture_stdout();
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kel_light_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        std::filesystem::remove_all(dir);
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before a caller loads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static int count(ZIZlight* l) {
        int n = 0;
        for (; l != nullptr; l = l->next)
            n++;
        return n;
    }
    static int on() { return count(_ZIZuniverse_get()->lightson); }
    // Loads the file and returns what was printed.
    std::string load(const std::string& path, u8* result = nullptr) {
        report_capture_stdout();
        const u8 r = ZIZlight_load(path.c_str());
        if (result != nullptr) *result = r;
        return report_captured_stdout();
    }

    // Has no trailing slash, so a file name is joined to it with one.
    std::string dir;
};

TEST_F(LightTest, SevenLightsShineAndAFreedSlotIsReusedLowestFirst) {
    const float p[3] = {0, 0, 0};
    ZIZlight* lights[7];
    for (int i = 0; i < 7; i++) {
        lights[i] = ZIZlight_newpoint(p, 0.5f);
        ASSERT_NE(lights[i], nullptr) << i;
        EXPECT_EQ(lights[i]->slot, i + 1);
    }
    EXPECT_EQ(ZIZlight_newpoint(p, 0.5f), nullptr) << "the eighth light is refused";
    EXPECT_EQ(on(), 7);
    // This frees slot 5 and then slot 3. The next new light takes 3, which leaves 5 as the single
    // free slot for lights[4] when it is switched on again.
    ZIZlight_off(lights[4]);
    ZIZlight_off(lights[2]);
    ZIZlight* again = ZIZlight_newpoint(p, 0.5f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slot, 3) << "the lowest free slot";
    ZIZlight_on(lights[4]);
    EXPECT_EQ(lights[4]->slot, 5);
    ZIZlight_on(lights[2]); // seven are on: nothing happens
    // The refused light, lights[2], stays in the off list and is not lost between the two.
    EXPECT_EQ(count(_ZIZuniverse_get()->lightsoff), 1);
    EXPECT_EQ(ZIZuniverse_getlights(), lights[4]) << "switched on to the head of the on list";
    ZIZlight_delete(lights[0]);
    // Deleting a light that is on gives back its slot as switching it off does; lights[0] held
    // slot 1.
    EXPECT_EQ(ZIZlight_newpoint(p, 0.5f)->slot, 1);
}

TEST_F(LightTest, CreationRefusesWhatCannotShine) {
    const float p[3] = {0, 0, 0};
    // Not exactly zero, but short enough to count as having no direction.
    float zero[3] = {0, 0, 0.001f};
    report_capture_stdout();
    // Too weak an intensity is refused without a message, so the expected output below begins with
    // the directed light's warning.
    EXPECT_EQ(ZIZlight_newpoint(p, 0.003f), nullptr);
    EXPECT_EQ(ZIZlight_newdirected(zero, 1.0f), nullptr);
    EXPECT_EQ(ZIZlight_newspot(p, zero, 1.0f, 0.0f, 1.0f), nullptr);
    float d[3] = {0, 0, 1};
    // This is the float nearest to pi/2 and is still accepted; the next float above it is refused,
    // which makes the limit inclusive.
    EXPECT_NE(ZIZlight_newspot(p, d, 1.0f, 0.0f, 1.5707964f), nullptr);
    EXPECT_EQ(ZIZlight_newspot(p, d, 1.0f, 0.0f, std::nextafter(1.5707964f, 2.0f)), nullptr);
    // 0.5 falls in the gap between the permitted 0 and the range from 1 to 128. NaN compares false
    // with everything, so the limits must be tested in a way that does not let it through.
    EXPECT_EQ(ZIZlight_newspot(p, d, 1.0f, 0.5f, 1.0f), nullptr);
    EXPECT_EQ(ZIZlight_newspot(p, d, 1.0f, NAN, 1.0f), nullptr);
    const std::string out = report_captured_stdout();
    // The whole text is compared, including the missing line breaks after the two direction
    // warnings.
    EXPECT_EQ(out,
              "ZIZ Warning: Must pass in non-zero direction vector to create directed light."
              "ZIZ Warning: Must pass in non-zero direction vector to create spot light."
              "ZIZ Warning: Spot light angle must be between 0 and 1.57.\n"
              "ZIZ Warning: Spot light exponent must be equal to 0.0 or between 1.0 and 128.0.\n"
              "ZIZ Warning: Spot light exponent must be equal to 0.0 or between 1.0 and 128.0.\n");
    // Too high an intensity is clamped to 1 instead of being refused.
    EXPECT_FLOAT_EQ(ZIZlight_getintensity(ZIZlight_newpoint(p, 3.0f)), 1.0f);
    float two[3] = {0, 0, 2};
    ZIZlight* directed = ZIZlight_newdirected(two, 1.0f);
    ASSERT_NE(directed, nullptr);
    EXPECT_EQ(two[2], 1.0f) << "the caller's vector is normalised in place";
}

TEST_F(LightTest, SettersIgnoreWhatIsOutOfRange) {
    const float p[3] = {1, 2, 3};
    float d[3] = {0, 0, 1};
    ZIZlight* directed = ZIZlight_newdirected(d, 1.0f);
    ZIZlight* spot = ZIZlight_newspot(p, d, 1.0f, 0.0f, 0.5f);
    ZIZlight_setattenuation(directed, 2, 1, 1);
    // l and q start at 9 so that a getter which left them unwritten would fail the sum. A directed
    // light keeps 1, 0, 0 because the setter does not apply to it.
    float c = 0, l = 9, q = 9;
    ZIZlight_getattenuation(directed, &c, &l, &q);
    EXPECT_EQ(c + l + q, 1.0f);
    ZIZlight_setattenuation(spot, 0.001f, 0, 0);
    // One bad factor rejects the whole call: the constant 2 is valid by itself, yet the negative
    // linear factor keeps it from being stored.
    ZIZlight_setattenuation(spot, 2, -1, 0);
    ZIZlight_getattenuation(spot, &c, &l, &q);
    EXPECT_EQ(c, 1.0f);
    ZIZlight_setattenuation(spot, 2, 0.5f, 0.25f);
    ZIZlight_getattenuation(spot, &c, &l, &q);
    EXPECT_EQ(l, 0.5f);
    ZIZlight_setangle(directed, 0.2f);
    // A directed light has no cone, and the getter answers -1 for it.
    EXPECT_EQ(ZIZlight_getangle(directed), -1.0f);
    // Both values lie above their limits, so the spot keeps the angle 0.5 and exponent 0 it was
    // created with.
    ZIZlight_setangle(spot, 2.0f);
    ZIZlight_setexponent(spot, 129.0f);
    EXPECT_EQ(ZIZlight_getangle(spot), 0.5f);
    EXPECT_EQ(ZIZlight_getexponent(spot), 0.0f);
    ZIZlight_setintensity(spot, 0.001f);
    EXPECT_EQ(ZIZlight_getintensity(spot), 1.0f);
    ZIZlight_setintensity(spot, 0.25f);
    EXPECT_EQ(ZIZlight_getintensity(spot), 0.25f);
    float tiny[3] = {0.001f, 0, 0};
    // A direction too short to normalise is ignored, and the earlier (0, 0, 1) remains.
    ZIZlight_setdirection(spot, tiny);
    float got[3];
    ZIZlight_getdirection(spot, got);
    EXPECT_EQ(got[2], 1.0f);
    ZIZlight_setrgb(spot, 255, 128, 0);
    u8 r, g, b;
    ZIZlight_getrgb(spot, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 0);
    ZIZlight_setambient(2.0f);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), _ZIZuniverse_get()->ambient);
    ZIZlight_setambient(0.25f);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.25f);
    // Null lights: nothing, neutral values.
    EXPECT_EQ(ZIZlight_getintensity(nullptr), 0.0f);
    EXPECT_EQ(ZIZlight_gettype(nullptr), 0);
    EXPECT_EQ(ZIZlight_getexponent(nullptr), -1.0f);
    EXPECT_EQ(ZIZlight_next(nullptr), nullptr);
    // c and l still hold 2 and 0.5 from the spot light, so the neutral 1 and 0 must really have
    // been written for the null light.
    ZIZlight_getattenuation(nullptr, &c, &l, &q);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(l, 0.0f);
    ZIZlight_delete(nullptr);
}

TEST_F(LightTest, DeletingALightThatIsOffEmptiesTheOffList) {
    const float p[3] = {0, 0, 0};
    ZIZlight* light = ZIZlight_newpoint(p, 1.0f);
    ZIZlight_off(light);
    EXPECT_EQ(on(), 0);
    ZIZlight_delete(light);
    EXPECT_EQ(_ZIZuniverse_get()->lightsoff, nullptr);
    // By now both lists are empty, and deleting all lights has to cope with that.
    ZIZlight_deleteall();
}

TEST_F(LightTest, SavedLightsComeBackFromTheFile) {
    const float p[3] = {1, 2, 3};
    float d[3] = {0, 1, 0};
    ZIZlight* directed = ZIZlight_newdirected(d, 0.5f);
    ZIZlight_setrgb(directed, 255, 0, 0);
    ZIZlight* point = ZIZlight_newpoint(p, 0.75f);
    ZIZlight_setattenuation(point, 1.5f, 0.25f, 0.125f);
    float sd[3] = {0, 0, -1};
    // 0.5235988 radians is 30 degrees; the file holds the angle in degrees, as the text check
    // below shows.
    ZIZlight* spot = ZIZlight_newspot(p, sd, 1.0f, 10.0f, 0.5235988f);
    ZIZlight* off = ZIZlight_newpoint(p, 1.0f);
    ZIZlight_off(off);
    ZIZlight_setambient(0.25f);
    ZIZlight_setambientrgb(0, 0x80, 0xff);
    (void)spot;
    const std::string path = dir + "/lights.lit";
    ASSERT_EQ(ZIZlight_save(path.c_str()), 1);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(text.rfind("// DavuvOdirAzo light file\n", 0), 0u);
    EXPECT_NE(text.find("directed dir 0.000000 1.000000 0.000000 int 0.500000 rgb 0xff0000\n"),
              std::string::npos);
    EXPECT_NE(text.find("\tint 1.000000 angle 30.000000 exp 10.000000 rgb 0xffffff\n"), std::string::npos);
    EXPECT_NE(text.find("ambient int 0.250000 rgb 0x0080ff\n"), std::string::npos);
    // The second search starts one character past the first match, so finding nothing means there
    // is a single point light in the file.
    EXPECT_EQ(text.find("point pos", text.find("point pos") + 1), std::string::npos)
        << "the light that is off is not written";

    // The lights are removed and the ambient level is changed, so that the values checked after
    // loading can only come from the file.
    ZIZlight_deleteall();
    ZIZlight_setambient(1.0f);
    u8 ok = 0;
    EXPECT_EQ(load(path, &ok), "");
    EXPECT_EQ(ok, 1);
    ASSERT_EQ(on(), 3);
    // Read in file order and switched on to the head: the order reverses.
    ZIZlight* first = ZIZuniverse_getlights();
    // The file lists the newest light first: spot, point, directed. Loading puts each one at the
    // head, which brings the directed light back to the front.
    EXPECT_EQ(first->type, ZIZ_LIGHT_DIRECTED);
    u8 r, g, b;
    ZIZlight_getrgb(first, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_FLOAT_EQ(first->intensity, 0.5f);
    ZIZlight* s = first->next;
    ASSERT_EQ(s->type, ZIZ_LIGHT_POINT);
    float c, l, q;
    ZIZlight_getattenuation(s, &c, &l, &q);
    EXPECT_FLOAT_EQ(l, 0.25f);
    ZIZlight* sp = first->next->next;
    ASSERT_EQ(sp->type, ZIZ_LIGHT_SPOT);
    // The tolerance allows for the trip from radians to degrees, to six decimals of text, and
    // back.
    EXPECT_NEAR(sp->spotangle, 0.5235988f, 1e-6f);
    EXPECT_EQ(sp->spotexponent, 10.0f);
    EXPECT_EQ(sp->direction[2], -1.0f);
    EXPECT_FLOAT_EQ(ZIZlight_getambient(), 0.25f);
    ZIZlight_getambientrgb(&r, &g, &b);
    EXPECT_EQ(g, 0x80);
}

TEST_F(LightTest, ReaderCases) {
    // A missing or rejected required value costs the whole light. An angle of 95 is over the limit
    // of 90, so it counts as not given and no spot is made. A damaged entry need not stop the
    // reader: in the case with the capital D, the point fails for want of int and the directed
    // light after it still loads. 1e39 is a valid number but exceeds the largest float, about
    // 3.4e38, so it is turned down like inf.
    const struct {
        const char* id;
        const char* text;
        int lights;         // lights on afterwards
        const char* output; // a piece of what is printed ("" : nothing printed)
    } cases[] = {
        {"spot in degrees", "spot pos 0 0 0 dir 0 0 1 int 1 angle 30 exp 0\n", 1, ""},
        {"point without position", "point int 1\n", 0, "Point light is missing a required parameter: pos.\n"},
        {"old style", "// old\n1 2 3 0 -1 0 0.5\n", 1, ""},
        {"a kind letter at a line start ends a light", "point pos 0 0 0\nDirected dir 0 0 1 int 1\n", 1,
         "Point light is missing a required parameter: int.\n"},
        {"unknown kind", "xyz\npoint pos 0 0 0 int 1\n", 1, "Unknown light type.\n"},
        {"unknown attribute", "point pos 0 0 0 colour int 1\n", 1, "unknown light attribute.\n"},
        {"angle out of range counts as not given", "spot pos 0 0 0 dir 0 0 1 int 1 angle 95 exp 0\n", 0,
         "Spot light angle must be between 0 and 90.\n"},
        {"anglerad", "spot pos 0 0 0 dir 0 0 1 int 1 anglerad 0.5 exp 1\n", 1, ""},
        {"a value that cannot be read ends the light silently", "point pos 0 0 x int 1\n", 0,
         "light position invalid."},
        {"not a finite number", "point pos 0 nan 0 int 1\n", 0, "light position invalid."},
        {"infinite intensity", "directed dir 0 0 1 int inf\n", 0, "light intensity invalid."},
        {"intensity past the float range", "directed dir 0 0 1 int 1e39\n", 0, "light intensity invalid."},
        {"zero direction", "directed dir 0 0 0 int 1\n", 0, "non-zero direction vector"},
        {"colour and attenuation at the end", "point pos 0 0 0 int 1 rgb 0xf80 att 2 0 0\n", 1, ""},
        {"empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Lights from the case before would otherwise add to the count and use up the seven slots.
        ZIZlight_deleteall();
        const std::string out = load(write("case.lit", c.text));
        EXPECT_EQ(on(), c.lights);
        // An empty expectation demands complete silence; a search for an empty string would match
        // anything.
        if (c.output[0] == '\0')
            EXPECT_EQ(out, "");
        else
            EXPECT_NE(out.find(c.output), std::string::npos) << out;
    }
    ZIZlight_deleteall();
    (void)load(write("c.lit", "spot pos 0 0 0 dir 0 0 1 int 1 angle 30 exp 0\n"));
    EXPECT_NEAR(ZIZuniverse_getlights()->spotangle, 0.5235988f, 1e-6f);
    ZIZlight_deleteall();
    (void)load(write("c.lit", "point pos 0 0 0 int 1 rgb 0xf80 att 2 0 0\n"));
    u8 r, g, b;
    ZIZlight_getrgb(ZIZuniverse_getlights(), &r, &g, &b);
    // A three-digit colour has each digit doubled: 0xf80 reads as 0xff8800, so green is 0x88, or
    // 136.
    EXPECT_EQ(g, 136);
    EXPECT_EQ(ZIZuniverse_getlights()->attenuation[0], 2.0f);
    // A file that cannot be opened returns 0, unlike an empty one, which loads successfully with
    // no lights.
    EXPECT_EQ(ZIZlight_load((dir + "/missing.lit").c_str()), 0);
}

// Every prefix of a small file, and the file with garbage after it, reads
// without harm and makes no more lights than the whole file.
TEST_F(LightTest, HostileSweep) {
    const std::string whole =
        "// DavuvOdirAzo light file\n"
        "directed dir 0 0 1 int 1 rgb 0xffffff\n"
        "point pos 1 2 3 int 0.5 rgb 0xff0000\n\tatt 1 0 0\n"
        "spot pos 0 0 0 dir 0 0 1\n\tint 1 angle 30 exp 0 rgb 0x00ff00\n\tatt 1 0 0\n"
        "ambient int 0.4 rgb 0xffffff\n";
    // The bound includes the full length, so the last pass loads the whole file and the count of
    // three after the loop refers to it.
    for (size_t n = 0; n <= whole.size(); n++) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        ZIZlight_deleteall();
        u8 ok = 0;
        (void)load(write("p.lit", whole.substr(0, n)), &ok);
        // The result tells that the file could be read, not that its lights were complete, so a
        // file cut off inside a light still gives 1.
        EXPECT_EQ(ok, 1);
        EXPECT_LE(on(), 3);
    }
    EXPECT_EQ(on(), 3);
    // The whole text ends with a line break, so a tail starts on a line of its own. None of them
    // holds enough values for a light, and the three lights before must survive.
    const char* tails[] = {"\x01\x02\xff garbage \\", "spot spot spot", "-", "1 2", "\0\0\0"};
    for (const char* tail : tails) {
        ZIZlight_deleteall();
        u8 ok = 0;
        (void)load(write("t.lit", whole + tail), &ok);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(on(), 3);
    }
}

TEST_F(LightTest, ASaveThatCannotBeWrittenIsReported) {
    const float p[3] = {0, 0, 0};
    (void)ZIZlight_newpoint(p, 1.0f);
    report_capture_stdout();
    // The directory does not exist. The save first makes a temporary file beside its target, and
    // that is the step that fails and is named in the warning.
    EXPECT_EQ(ZIZlight_save((dir + "/no/such/dir.lit").c_str()), 0);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Can't save to '" + dir +
                                            "/no/such/dir.lit': no temporary file can be made "
                                            "beside it (No such file or directory)\n");
    // A device takes no save: refused, named, never written into.
    report_capture_stdout();
    EXPECT_EQ(ZIZlight_save("/dev/full"), 0);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Can't save to '/dev/full': it is not a regular file\n");
    // A write that fails part way (a full disk) keeps the old file.
    const std::string kept = write("kept.lit", "// old lights\n");
    report_capture_stdout();
    // Declared outside the block so that the result outlives the FullDisk object, which is in
    // force for the save alone and gone before the output and the kept file are read.
    u8 saved;
    {
        FullDisk disk(16);
        saved = ZIZlight_save(kept.c_str());
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Could not write the light file '" + kept + "'.\n");
    std::ifstream in(kept, std::ios::binary);
    // The old text must be there byte for byte, which holds only if the target is not touched
    // until the new contents are completely written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "// old lights\n");
}

TEST_F(LightTest, SavesGoThroughTheOneSaveRoutine) {
    const float p[3] = {0, 0, 0};
    (void)ZIZlight_newpoint(p, 1.0f);
    // The shared check needs only the directory, the extension, a way to save and a way to collect
    // messages; the first callback turns the light saver's 1 into true.
    expect_saves_through_the_one_routine(
        dir, ".lit", [&](const std::string& file) { return ZIZlight_save(file.c_str()) == 1; },
        [&] {
            // The text is taken before a new capture starts, so successive calls return only what
            // was printed in between.
            const std::string said = report_captured_stdout();
            report_capture_stdout();
            return said;
        });
    (void)report_captured_stdout();
}

} // namespace
