// The load and save dispatch: type detection from first bytes, the search
// along ZIZMODELS with ".nff" added, object, multi-object and universe
// loads (a failed universe load leaves the scene as it was), saves that
// bake the pose and never leave a cut-off file, and object groups.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "formats/modelfile.h"
#include "render/targa.h"
#include "model_fixture.h"
#include "../../save_targets.h"
#include "../report_capture.h"

namespace {

// Runs the engine's model search, load and save calls on real files and checks what comes back,
// what is printed and what is left on disk. A case writes its input with put(), reaches it by full
// path or through ZIZMODELS, and brackets noisy calls with a capture of standard output. Many
// warnings are compared as whole strings, so rewording one in the engine breaks cases here. Loaded
// objects go into the live universe that the fixture makes and removes, while lists returned by
// multi-object loads have their nodes freed by the case. The last case runs its loads in child
// processes, because a faulty reader would block there.
const char kTri[] = "nff\nversion 2.1\nviewpos 0 0 -5\ntri\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 2 0xf00\n";
// The triangles lie five units apart and share no corner, so joining them gives 3 + 3 = 6
// vertices. The second polygon alone carries a portal, which lets a case tell whether portals
// follow their polygon when objects are joined or turned into scenery.
const char kTwo[] = "nff distinct\n"
                    "one\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 2 0xf00\n"
                    "two\n3\n5 0 0\n6 0 0\n5 1 0\n1\n3 0 1 2 0x0f0 -other.nff\n";

// Adds nothing to the fixture; deriving from it gives these cases a suite name of their own while
// its set-up and teardown still run around them.
class ModelFile : public ModelTest {};

TEST_F(ModelFile, TypeComesFromTheFirstBytes) {
    // The row that begins with a zero byte passes its length, 6, because a plain literal would end
    // at that byte and write an empty file, which counts as OBJ. The "MM" row does end at its
    // zero, so that file holds three bytes. The last two rows show OBJ as the fallback for text
    // too short to match anything.
    struct Case {
        std::string bytes;
        s16 type;
    } cases[] = {
        {"2424nff\n", ZIZ_FILE_OLDBIN1},
        {"2323", ZIZ_FILE_OLDBIN2},
        {"  0\nSECTION", ZIZ_FILE_DXF},
        {"  0\r\nSECTION", ZIZ_FILE_DXF},
        {"0\nSECTION", ZIZ_FILE_DXF},
        {"999\nhello", ZIZ_FILE_DXF},
        {"3DG1\n", ZIZ_FILE_3DG1},
        {"nff\n", ZIZ_FILE_NFF},
        {"s8\n", ZIZ_FILE_NFF},
        {"bnff\x10", ZIZ_FILE_BNFF},
        {std::string("\x00\x01rest", 6), ZIZ_FILE_UNKNOWN},
        {"MM\x10\x00", ZIZ_FILE_3DS},
        {"==", ZIZ_FILE_3DS},
        {"solid cube", ZIZ_FILE_SLP},
        {"v 1 2 3\n", ZIZ_FILE_OBJ},
        {"# comment\n", ZIZ_FILE_OBJ},
        {"", ZIZ_FILE_OBJ},
        {"n", ZIZ_FILE_OBJ},
    };
    // Gives the rows separate files, t0.dat to t17.dat. The shared extension means the answer can
    // come from the contents alone.
    int i = 0;
    for (const Case& c : cases) {
        std::string path = put("t" + std::to_string(i++) + ".dat", c.bytes);
        EXPECT_EQ(ZIZfile_type(path.c_str()), c.type) << c.bytes;
    }
    // NONE stands for a name with no file to read and is distinct from UNKNOWN, which is for a
    // readable file of no known kind. An empty file is neither: the table above expects OBJ for
    // it.
    EXPECT_EQ(ZIZfile_type((dir + "/missing").c_str()), ZIZ_FILE_NONE);
    EXPECT_EQ(ZIZfile_type(dir.c_str()), ZIZ_FILE_NONE) << "a directory is no file";
    EXPECT_EQ(ZIZfile_type(nullptr), ZIZ_FILE_NONE);
}

TEST_F(ModelFile, SearchFollowsTheDirectoryListInOrder) {
    put("a/both.nff", kTri);
    put("b/both.nff", kTri);
    put("b/onlyb.nff", kTri);
    // The doubled ';' leaves an empty entry between the two directories. Finding onlyb.nff in b
    // shows that the search goes on past it.
    setenv("ZIZMODELS", (dir + "/a;;" + dir + "/b").c_str(), 1);
    const char* found = ZIZpath_find("both.nff", "ZIZMODELS");
    ASSERT_NE(found, nullptr);
    // Both directories hold this name, so the result shows that the earlier entry wins.
    EXPECT_EQ(std::string(found), dir + "/a/both.nff");
    found = ZIZpath_find("onlyb.nff", "ZIZMODELS");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir + "/b/onlyb.nff");
    EXPECT_EQ(ZIZpath_find("none.nff", "ZIZMODELS"), nullptr);
    // The variable is not set at all, which has to give null just as a fruitless search does.
    EXPECT_EQ(ZIZpath_find("both.nff", "KEL_UNSET_VARIABLE"), nullptr);
    // A name that opens as given is taken as it is.
    std::string direct = dir + "/a/both.nff";
    // The result is the name itself, with no listed directory put in front of it.
    EXPECT_EQ(std::string(ZIZpath_find(direct.c_str(), "ZIZMODELS")), direct);
}

TEST_F(ModelFile, ModelSearchAddsNffOnlyToNamesWithoutExtension) {
    put("m/cube.nff", kTri);
    put("m/my.models/cube.nff", kTri);
    setenv("ZIZMODELS", (dir + "/m").c_str(), 1);
    const char* found = ZIZmodel_find("cube");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir + "/m/cube.nff");
    // A name that has an extension is searched as written: cube.nff exists, but it is not offered
    // in place of cube.obj.
    EXPECT_EQ(ZIZmodel_find("cube.obj"), nullptr);
    // The dot belongs to a directory, but with a backslash after it the whole tail counts as an
    // extension. No ".nff" is added, and no file is called plain "cube" in that directory. The
    // next search differs only in its '/', gets the ending and succeeds.
    EXPECT_EQ(ZIZmodel_find("my.models\\cube"), nullptr) << "a '.' and no '/' is an extension";
    found = ZIZmodel_find("my.models/cube");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir + "/m/my.models/cube.nff");
    EXPECT_EQ(ZIZmodel_find(nullptr), nullptr);
}

TEST_F(ModelFile, NamesWrittenElsewhereFindTheirFiles) {
    // The stored name differs from the ones asked for in the case of the directory, of the file
    // and of the extension, so a match has to ignore case in the whole path and not just in its
    // last part.
    put("m/Walls/Brick.NFF", kTri);
    setenv("ZIZMODELS", (dir + "/m").c_str(), 1);
    // Case ignored where the name does not exist as written; '\\' is '/'.
    ASSERT_NE(ZIZmodel_find("walls\\brick.nff"), nullptr);
    report_capture_stdout();
    // Goes through a full load as well, to show that opening the file uses the name that was found
    // and not the spelling asked for.
    ZIZobject* o = ZIZobject_new("WALLS/brick.nff", nullptr, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(ZIZobject_getname(o), "tri");
    // The directory matches apart from its case but the file does not exist, so a partial match
    // must still give null.
    EXPECT_EQ(ZIZmodel_find("walls/stone.nff"), nullptr);
}

TEST_F(ModelFile, ObjectLoadNamesAddsAndChecksTheScale) {
    put("tri.nff", kTri);
    setenv("ZIZMODELS", dir.c_str(), 1);
    // Starts at 9 so that the -5 expected below can only come from the viewpos in the file.
    ZIZpose view = {{9, 9, 9}, {0, 0, 0, 1}};
    // The two values around the limit pin it down: 0.004 loads and 0.0039 does not. NaN has its
    // own row because a comparison with it is false, so a test written as "scale below the limit"
    // would let it through.
    struct Case {
        float scale;
        bool loads;
    } cases[] = {{0.004f, true}, {1.0f, true}, {0.0039f, false}, {-1.0f, false}, {NAN, false}};
    for (const Case& c : cases) {
        report_capture_stdout();
        ZIZobject* o = ZIZobject_new("tri", &view, c.scale, 0, 0);
        std::string out = report_captured_stdout();
        EXPECT_EQ(o != nullptr, c.loads) << c.scale;
        if (!c.loads) {
            // The whole output is compared, so a refused scale must bring no second message from
            // the search or from a reader.
            EXPECT_EQ(out, "ZIZ Warning: Nonsensical scale factor.\n");
            // There is no object to look at in a refused row; the checks below would follow a null
            // pointer.
            continue;
        }
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(ZIZobject_getname(o), "tri");
        // A loaded object has to be in the universe's list already, without a separate call to add
        // it.
        EXPECT_TRUE(_ZIZobject_islisted(o));
        EXPECT_FALSE(o->flags & ZIZ_OBJ_REMOVED);
        EXPECT_FLOAT_EQ(view.position[2], -5.0f);
    }
    // Not found: no message, the view untouched.
    ZIZpose untouched = {{7, 7, 7}, {0, 0, 0, 1}};
    report_capture_stdout();
    // An absent name is silent, unlike the directory below, which does exist and brings a warning.
    EXPECT_EQ(ZIZobject_new("absent", &untouched, 1.0f, 0, 0), nullptr);
    EXPECT_EQ(report_captured_stdout(), "");
    EXPECT_EQ(untouched.position[0], 7.0f);
    // A directory is no model file, and the load says so.
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_new(dir.c_str(), nullptr, 1.0f, 0, 0), nullptr);
    // The multi-object load has to give the same warning as the single one, which is why the
    // expected text holds it twice.
    EXPECT_EQ(ZIZobject_loadmulti(dir.c_str(), 1.0f, 0, 0), nullptr);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: " + dir + " is a directory, not a model file\n" +
                                            "ZIZ Warning: " + dir + " is a directory, not a model file\n");
}

TEST_F(ModelFile, RefusedTypesAndTheirWarnings) {
    setenv("ZIZMODELS", dir.c_str(), 1);
    // Puts the old binary mark in front of good NFF text. The mark decides the type, so the text
    // after it must not rescue the load.
    std::string old = put("old.nff", std::string("2424") + kTri);
    put("unknown.bin", std::string("\x00\x01xyz", 5));
    put("text.obj", "v 0 0 0\n");
    // Both rows are found by the search and refused afterwards, so they need a warning, where a
    // name that is not found has none. The unknown type names the full path that was found, not
    // the short name given.
    struct Case {
        const char* name;
        std::string said;
    } cases[] = {
        {"old.nff", "ZIZ Warning: ZIZ 1.01 binary format is no longer supported.\n"},
        {"unknown.bin", "ZIZ Warning: Unknown file type: " + dir + "/unknown.bin\n"},
    };
    for (const Case& c : cases) {
        report_capture_stdout();
        EXPECT_EQ(ZIZobject_new(c.name, nullptr, 1.0f, 0, 0), nullptr);
        EXPECT_EQ(report_captured_stdout(), c.said);
    }
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_newmulti("unknown.bin", 1.0f, 0, 0), nullptr);
    EXPECT_EQ(report_captured_stdout(), "ZIZ Warning: Unknown file type: " + dir + "/unknown.bin\n");
    report_capture_stdout();
    // The same file brings another warning here than from ZIZobject_new: the multi-object load
    // reports that the file cannot give several objects and does not mention the old format.
    EXPECT_EQ(ZIZobject_newmulti("old.nff", 1.0f, 0, 0), nullptr);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Can't load multiple objects from file " + dir + "/old.nff\n");
}

TEST_F(ModelFile, DistinctObjectsLoadTogetherOrApart) {
    put("two.nff", kTwo);
    setenv("ZIZMODELS", dir.c_str(), 1);
    report_capture_stdout();
    // The word "distinct" in the file does not stop a one-object load from joining what it read.
    // The joined object bears the name of the last one, "two".
    ZIZobject* last = ZIZobject_new("two", nullptr, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(ZIZobject_getname(last), "two");
    // A one-object load gives one object holding both, and the scene holds
    // exactly that object: nothing beside it that could not be selected.
    int listed = 0;
    // Walks the scene's own list, since a leftover first object would show up there and not in the
    // returned pointer.
    for (ZIZobject* o = _ZIZuniverse_get()->objects; o; o = o->next) {
        EXPECT_EQ(o, last);
        listed++;
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(last->polycount, 2);
    EXPECT_EQ(vertexcount(last), 6);
    ASSERT_NE(last->portals, nullptr) << "the portal of the second object comes along";
    // The polygon came from another object than the one that now holds it, so its owner has to be
    // changed during the join. An old owner would leave the portal pointing at an object that is
    // not in the scene.
    EXPECT_EQ(static_cast<ZIZportal*>(last->portals->data)->polygon->owner, last);
    ZIZlistnode* list = ZIZobject_newmulti("two", 1.0f, 0, 0);
    EXPECT_EQ(length(list), 2);
    // Frees the list nodes and not the objects they point to, unlike drop(), which is meant for
    // objects outside the scene.
    _ZIZlist_free(list);
}

TEST_F(ModelFile, UniverseLoadReplacesTheSceneOnlyAfterAGoodRead) {
    put("world.nff", kTwo);
    // Promises three vertices and ends after one, so the type is accepted and the failure comes in
    // the middle of reading.
    put("broken.nff", "nff\nbroken\n3\n0 0 0\n");
    put("unknown.bin", std::string("\x00\x01xyz", 5));
    setenv("ZIZMODELS", dir.c_str(), 1);
    report_capture_stdout();
    // This object is the witness for the failed loads that follow: if one of them cleared the
    // scene before it had read its file, the object would no longer be listed.
    ZIZobject* keep = ZIZobject_new(std::string(dir + "/world.nff").c_str(), nullptr, 1.0f, 0, 0);
    ZIZpose view;
    // The three loads fail at different stages: while reading, at the type check and in the
    // search.
    EXPECT_EQ(ZIZuniverse_load("broken", &view, 1.0f), 0);
    EXPECT_EQ(ZIZuniverse_load("unknown.bin", &view, 1.0f), 0);
    EXPECT_EQ(ZIZuniverse_load("absent", &view, 1.0f), 0);
    std::string out = report_captured_stdout();
    EXPECT_NE(out.find("Unknown file type: " + dir + "/unknown.bin"), std::string::npos) << out;
    ASSERT_TRUE(_ZIZobject_islisted(keep)) << "failed loads leave the scene as it was";
    // Asks the same question without loading. The answers agree with the failed loads above and
    // the good one below.
    EXPECT_FALSE(ZIZuniverse_canload("unknown.bin"));
    EXPECT_FALSE(ZIZuniverse_canload("absent"));
    EXPECT_TRUE(ZIZuniverse_canload("world"));

    report_capture_stdout();
    // The old scene goes with this call, so keep must not be used from here on.
    EXPECT_EQ(ZIZuniverse_load("world", &view, 1.0f), 1);
    report_captured_stdout();
    ZIZuniverse* u = _ZIZuniverse_get();
    EXPECT_EQ(u->objects, nullptr) << "the old scene is gone";
    // One triangle from each of the two objects. They count as static polygons, which is also why
    // the object list is empty.
    EXPECT_EQ(u->staticpolycount, 2) << "every object of a distinct file becomes scenery";
    ASSERT_NE(u->scenery, nullptr);
    ASSERT_NE(u->portals, nullptr) << "the file's portal survives the clear";
    EXPECT_STREQ(u->portals->name, "other.nff");
    // Compares pointers, not contents: the portal must refer to the very polygon in the scenery
    // list, since a copy or a polygon from the discarded objects would look the same but not
    // belong to the scene.
    bool found = false;
    for (ZIZpoly* p = u->staticpolys; p; p = p->next)
        if (p == u->portals->polygon) found = true;
    EXPECT_TRUE(found) << "the portal's polygon is a scenery polygon";
    // The universe takes the name of the first object in the file, and the save below writes the
    // scenery under it.
    EXPECT_STREQ(ZIZuniverse_getname(), "one");

    // The scenery writes back out.
    std::string saved = dir + "/saved.nff";
    EXPECT_EQ(ZIZuniverse_save(saved.c_str(), ZIZ_FILE_NFF), 1);
    std::string text = slurp(saved);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test. The prefix stops before the numbers and leaves the view position itself unchecked.
    EXPECT_EQ(text.rfind("nff\nversion 2.10\nviewpos  ", 0), 0u) << text;
    EXPECT_NE(text.find("\none\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" -other.nff\n"), std::string::npos) << text;
    EXPECT_EQ(ZIZuniverse_save((dir + "/saved.bnff").c_str(), ZIZ_FILE_BNFF), 1);
    // 3DS can be read but not written, so the save gives 0.
    EXPECT_EQ(ZIZuniverse_save((dir + "/x.3ds").c_str(), ZIZ_FILE_3DS), 0);
}

TEST_F(ModelFile, SaveWritesTheObjectAsItStandsAndNeverLeavesACutFile) {
    put("tri.nff", kTri);
    setenv("ZIZMODELS", dir.c_str(), 1);
    report_capture_stdout();
    ZIZobject* o = ZIZobject_new("tri", nullptr, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(o, nullptr);
    const float shift[3] = {10, 0, 0};
    // Moves the object after loading, so the saved corners differ from those in tri.nff only if
    // the save applies the pose.
    ZIZobject_translate(o, shift, ZIZ_FRAME_WORLD);
    std::string path = dir + "/out.nff";
    ASSERT_EQ(ZIZobject_save(o, path.c_str(), nullptr, ZIZ_FILE_NFF), 1);
    std::string text = slurp(path);
    // The corner at 0 0 0 moved by 10 along x. Without the pose it would be written as 0.000000
    // 0.000000 0.000000.
    EXPECT_NE(text.find("\n10.000000 0.000000 0.000000\n"), std::string::npos) << text;
    // No other files are left beside it.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        files += e.is_regular_file();
    // The two are tri.nff and out.nff; a temporary file left by the save would make three. The
    // walk does not enter subdirectories, so the fixture's images are not counted.
    EXPECT_EQ(files, 2);
    // Formats that cannot be written: 0 and no file.
    EXPECT_EQ(ZIZobject_save(o, (dir + "/x.slp").c_str(), nullptr, ZIZ_FILE_SLP), 0);
    // An unsupported format has to be refused before the target is created, or an empty file would
    // stay behind.
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.slp"));
    EXPECT_EQ(ZIZobject_save(o, nullptr, nullptr, ZIZ_FILE_NFF), 0);
    EXPECT_EQ(ZIZobject_save(nullptr, path.c_str(), nullptr, ZIZ_FILE_NFF), 0);
    // A save that fails leaves the good file as it was.
    std::string good = slurp(path);
    report_capture_stdout();
    // The directory does not exist. The save writes to a temporary file beside the target first,
    // so it fails at that step and says so.
    EXPECT_EQ(ZIZobject_save(o, (dir + "/nodir/out.nff").c_str(), nullptr, ZIZ_FILE_NFF), 0);
    const std::string said = report_captured_stdout();
    EXPECT_NE(said.find("Can't save to '" + dir + "/nodir/out.nff': no temporary file can be made beside it"),
              std::string::npos)
        << "a save that cannot begin says so: " << said;
    EXPECT_EQ(slurp(path), good);
    // Binary NFF reads back with the pose baked in.
    std::string bin = dir + "/out.bnff";
    ASSERT_EQ(ZIZobject_save(o, bin.c_str(), nullptr, ZIZ_FILE_BNFF), 1);
    EXPECT_EQ(ZIZfile_type(bin.c_str()), ZIZ_FILE_BNFF);
    report_capture_stdout();
    ZIZobject* back = ZIZobject_new(bin.c_str(), nullptr, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(back, nullptr);
    // Begins above any corner, so the minimum is taken over the corners alone. Their x values are
    // 0, 1 and 0, plus the shift of 10: the smallest is 10 if the pose was baked in and 0 if it
    // was lost.
    float lo = 1e9f;
    for (ZIZvertex* v = back->vertices; v; v = v->next)
        lo = std::min(lo, v->position[0]);
    EXPECT_FLOAT_EQ(lo, 10.0f);
}

// A save through a symbolic link writes the linked file and keeps the link
// (relative links followed from their own directory, chains to the end); a
// name of a FIFO or a device is refused with a message and left as it is.
TEST_F(ModelFile, SavesFollowLinksAndRefuseWhatIsNoRegularFile) {
    put("tri.nff", kTri);
    report_capture_stdout();
    ZIZobject* o = ZIZobject_new((dir + "/tri.nff").c_str(), nullptr, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(o, nullptr);
    const std::string real = put("models/real.nff", "old");
    // The link text is relative and has to be resolved from the link's own directory. Taken from
    // the working directory of the test it would name some other place.
    ASSERT_EQ(symlink("models/real.nff", (dir + "/near.nff").c_str()), 0);
    // Points at the first link, so a save through far.nff has two links to follow before it
    // reaches the file.
    ASSERT_EQ(symlink((dir + "/near.nff").c_str(), (dir + "/far.nff").c_str()), 0);
    ASSERT_EQ(symlink("models/new.nff", (dir + "/dangling.nff").c_str()), 0);
    for (const char* name : {"near.nff", "far.nff"}) {
        SCOPED_TRACE(name);
        // Puts the old contents back for each name; otherwise the second round could pass on what
        // the first one saved.
        put("models/real.nff", "old");
        const std::string link = dir + "/" + name;
        ASSERT_EQ(ZIZobject_save(o, link.c_str(), nullptr, ZIZ_FILE_NFF), 1);
        struct stat st;
        // Uses lstat because stat would follow the link and describe the file behind it. A save
        // that renamed its temporary file over the link would leave a regular file here.
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        EXPECT_EQ(slurp(real).substr(0, 3), "nff") << "the linked file holds the save";
    }
    // A link to a file not there yet makes that file.
    ASSERT_EQ(ZIZobject_save(o, (dir + "/dangling.nff").c_str(), nullptr, ZIZ_FILE_NFF), 1);
    EXPECT_EQ(slurp(dir + "/models/new.nff").substr(0, 3), "nff");
    // Nothing else is left beside the files.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir + "/models"))
        files += e.is_regular_file();
    // real.nff and new.nff. The temporary file is made beside the linked file, so this is the
    // directory where a leftover would appear.
    EXPECT_EQ(files, 2);

    const std::string fifo = dir + "/fifo.nff";
    // Nobody reads from this FIFO, so opening it for writing would wait without end. The refusal
    // has to come before such an open.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", (dir + "/null.nff").c_str()), 0);
    // The second target reaches its device through a link, so the kind of file is judged at the
    // end of the link, while the warning gives the name the caller used.
    for (const std::string& target : {fifo, dir + "/null.nff"}) {
        SCOPED_TRACE(target);
        report_capture_stdout();
        EXPECT_EQ(ZIZobject_save(o, target.c_str(), nullptr, ZIZ_FILE_NFF), 0);
        EXPECT_EQ(report_captured_stdout(),
                  "ZIZ Warning: Can't save to '" + target + "': it is not a regular file\n");
    }
    // Checks that neither name was replaced: a rename over the FIFO or over /dev/null would have
    // left a regular file in its place.
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Object and universe saves keep the rules of the one save routine over
// every kind of target.
TEST_F(ModelFile, SavesGoThroughTheOneSaveRoutine) {
    put("tri.nff", kTri);
    report_capture_stdout();
    ZIZobject* o = ZIZobject_new((dir + "/tri.nff").c_str(), nullptr, 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(o, nullptr);
    // Hands the shared routine the text reported so far and opens a new capture at once. One
    // capture is therefore still open after the last call, and the discarded read at the end of
    // the case closes it.
    auto said = [] {
        const std::string text = report_captured_stdout();
        report_capture_stdout();
        return text;
    };
    // Object and universe saves get a directory each, so that files made for one cannot be taken
    // for files of the other. They also use different formats, NFF text and DXF.
    std::filesystem::create_directories(dir + "/object");
    expect_saves_through_the_one_routine(
        dir + "/object", ".nff",
        [&](const std::string& file) { return ZIZobject_save(o, file.c_str(), nullptr, ZIZ_FILE_NFF) == 1; },
        said);
    std::filesystem::create_directories(dir + "/universe");
    expect_saves_through_the_one_routine(
        dir + "/universe", ".dxf",
        [&](const std::string& file) { return ZIZuniverse_save(file.c_str(), ZIZ_FILE_DXF) == 1; }, said);
    (void)report_captured_stdout();
}

TEST_F(ModelFile, ABinarySaveThatCannotBeReadBackKeepsTheOldFile) {
    // 256 corners do not fit binary NFF's count byte.
    std::string text = "nff\nversion 2.1\nround\n256\n";
    char line[64];
    // Spaces the corners evenly on a circle of radius 100, which keeps the single polygon flat and
    // convex, so that its corner count is what the save trips over.
    for (int i = 0; i < 256; i++) {
        double a = 2 * M_PI * i / 256;
        std::snprintf(line, sizeof line, "%f %f 0\n", 100 * std::cos(a), 100 * std::sin(a));
        text += line;
    }
    // One polygon with 256 corners. Its indices are broken with a backslash after 49, 99, 149, 199
    // and 249, and the last piece holds 250 to 255 and the colour.
    text += "1\n256";
    for (int i = 0; i < 256; i++)
        text += " " + std::to_string(i) + (i % 50 == 49 ? " \\\n" : "");
    text += " 0xfff\n";
    std::string src = put("round.nff", text);
    // Any contents do here, as long as a save could not produce them; finding them afterwards
    // shows that the target was not touched.
    std::string target = put("round.bnff", "precious");
    report_capture_stdout();
    ZIZobject* o = ZIZobject_new(src.c_str(), nullptr, 1.0f, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ZIZobject_save(o, target.c_str(), nullptr, ZIZ_FILE_BNFF), 0);
    std::string out = report_captured_stdout();
    // The polygon has one corner more than the 255 allowed, and the user has to be told that
    // limit.
    EXPECT_NE(out.find("at most 255"), std::string::npos) << out;
    EXPECT_EQ(slurp(target), "precious");
}

TEST_F(ModelFile, GroupsLoadAndSaveThroughTheDispatch) {
    put("two.nff", kTwo);
    setenv("ZIZMODELS", dir.c_str(), 1);
    report_capture_stdout();
    ZIZgroup* group = ZIZgroup_load("two", 1.0f, 0, 0);
    report_captured_stdout();
    ASSERT_NE(group, nullptr);
    std::string path = dir + "/group.bnff";
    // Saves in another format than the one loaded. The file then has to keep the two members apart
    // by itself, since reading it back must give two objects and not one joined object.
    EXPECT_EQ(ZIZgroup_save(group, path.c_str(), ZIZ_FILE_BNFF), 1);
    report_capture_stdout();
    ZIZlistnode* back = ZIZobject_newmulti(path.c_str(), 1.0f, 0, 0);
    report_captured_stdout();
    EXPECT_EQ(length(back), 2);
    _ZIZlist_free(back);
    ZIZgroup_delete(group);
}

// A texture the image search does not find is looked for beside the model
// file that names it.
TEST_F(ModelFile, TexturesAreAlsoFoundBesideTheModel) {
    std::string tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 8, 0};
    // 256 bytes fill the 16 x 16 image. The name beside.tga is not among the images the fixture
    // makes, so the search along ZIZIMAGES cannot find it.
    tga.append(256, '\x40');
    const std::string model = "nff\nversion 2.1\nside\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 2 0xf00 _V_beside.tga\n";
    // The same text goes into two directories, and just one of them has the image, so any
    // difference between the loads comes from where the model lies.
    put("m/wall.nff", model);
    put("elsewhere/lone.nff", model);
    put("m/beside.tga", tga);
    report_capture_stdout();
    // A texture that cannot be found is reported but does not fail the load. This model is read
    // first, before the other load has opened beside.tga.
    ASSERT_NE(ZIZobject_new((dir + "/elsewhere/lone.nff").c_str(), nullptr, 1.0f, 0, 0), nullptr);
    EXPECT_NE(report_captured_stdout().find("Texure beside.tga not found"), std::string::npos)
        << "only beside its own model";
    report_capture_stdout();
    ZIZobject* o = ZIZobject_new((dir + "/m/wall.nff").c_str(), nullptr, 1.0f, 0, 0);
    const std::string said = report_captured_stdout();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(said.find("not found"), std::string::npos) << said;
    ASSERT_NE(o->polys->texture, nullptr);
    // The texture record alone proves little, so the image it should have taken from the file
    // beside the model is checked too.
    EXPECT_NE(o->polys->texture->image, nullptr);
}

// A load that a text reader refused tells the place in the user's file
// (for the message a user can act on); the next load starts afresh.
TEST_F(ModelFile, AFailedLoadTellsTheLineOfTheUsersFile) {
    // The object has three vertices, so index 9 is out of range. The polygon that uses it stands
    // on the ninth line of the file, the number expected below.
    const std::string bad = put("bad.nff", "nff\nversion 2.1\nbad\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 9 0xf00\n");
    const std::string good = put("tri.nff", kTri);
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_new(bad.c_str(), nullptr, 1.0f, 0, 0), nullptr);
    report_captured_stdout();
    s32 line = 0;
    const char* where = ZIZmodel_errorplace(&line);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(std::string(where), bad);
    EXPECT_EQ(line, 9);
    report_capture_stdout();
    EXPECT_NE(ZIZobject_new(good.c_str(), nullptr, 1.0f, 0, 0), nullptr);
    report_captured_stdout();
    EXPECT_EQ(ZIZmodel_errorplace(&line), nullptr);
    // The variable still holds 9 from the failed load, so a 0 shows that the call writes it even
    // when there is no place to report.
    EXPECT_EQ(line, 0);
}

// The reason a load failed goes with its place, for the dialog a designer
// reads: the text the reader gave at that line, or the warning that follows
// a report without one; with no line, the load's first warning.
TEST_F(ModelFile, AFailedLoadTellsWhyAtThatLine) {
    // The first three rows fail inside the text reader and have a line; the last is refused by its
    // type before any reader runs, so it has a reason and no line. Reasons come without the "ZIZ
    // Warning: " prefix but keep their line end.
    const struct {
        const char* id;
        std::string text;
        int line; /* 0: no place */
        std::string reason;
    } cases[] = {
        {"vertex count no number", "nff\nversion 2.1\nbad\nthree\n0 0 0\n", 4,
         "Number of vertices invalid.\n"},
        {"vertex index", "nff\nversion 2.1\nbad\n3\n0 0 0\n1 0 0\n0 1 0\n1\n3 0 1 9 0xf00\n", 9,
         "Vertex index out of range.\n"},
        {"polygon count past the file", "nff\nversion 2.1\nbad\n3\n0 0 0\n1 0 0\n0 1 0\n2000000000\n",
         8, "Number of polygons is more than the file holds.\n"},
        {"a type no reader takes", "2424\n", 0, "ZIZ 1.01 binary format is no longer supported.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The rows share one file name, so a place or reason kept from the round before would show
        // the right path; the line and text checks are what catch it.
        const std::string path = put("why.nff", c.text);
        report_capture_stdout();
        EXPECT_EQ(ZIZobject_new(path.c_str(), nullptr, 1.0f, 0, 0), nullptr);
        const std::string said = report_captured_stdout();
        s32 line = 0;
        const char* where = ZIZmodel_errorplace(&line);
        EXPECT_EQ(where != nullptr, c.line != 0) << said;
        EXPECT_EQ(line, c.line);
        const char* reason = ZIZmodel_errorreason();
        ASSERT_NE(reason, nullptr) << said;
        EXPECT_EQ(std::string(reason), c.reason);
    }
    report_capture_stdout();
    EXPECT_NE(ZIZobject_new(put("tri.nff", kTri).c_str(), nullptr, 1.0f, 0, 0), nullptr);
    report_captured_stdout();
    EXPECT_EQ(ZIZmodel_errorreason(), nullptr) << "the next load starts afresh";
}

// A polygon the engine refuses only once the file is read (corners that are
// not coplanar, with that check on) still names its line of the user's file.
TEST_F(ModelFile, APolygonRefusedAfterTheReadTellsItsLine) {
    // Three corners lie at z = 0 and the last at z = 1. The indices are all in range, so the
    // reader takes the polygon, which stands on the tenth line, and the coplanar check refuses it
    // later.
    const std::string bent = put("bent.nff",
        "nff\nversion 2.1\nbent\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 1\n1\n4 0 1 2 3 0xf00\n");
    ZIZuniverse_setoption(4, 1);
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_new(bent.c_str(), nullptr, 1.0f, 0, 0), nullptr);
    const std::string said = report_captured_stdout();
    // Switched off again before the assertion below, which could leave the case early.
    ZIZuniverse_setoption(4, 0);
    EXPECT_NE(said.find("Line 10 in '" + bent + "'."), std::string::npos) << said;
    EXPECT_NE(said.find("Problem is with this polygon."), std::string::npos) << said;
    s32 line = 0;
    const char* where = ZIZmodel_errorplace(&line);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(std::string(where), bent);
    EXPECT_EQ(line, 10);
}

// A FIFO (no writer ever comes) and /dev/zero (never ends) named as each
// kind of file the engine reads are refused as missing files are. Each load
// runs in a child process under an alarm, so a reader that blocks or reads
// for ever fails the case instead of hanging the suite.
TEST_F(ModelFile, FilesThatNeverEndAreRefused) {
    setenv("ZIZMODELS", dir.c_str(), 1);
    // The path loader needs an object to move. It is made before the child processes start, so
    // each child has it in its copy of the memory.
    ZIZobject* marker = ZIZobject_newblock(1.0f, 1.0f, 1.0f, 0, 0);
    ASSERT_NE(marker, nullptr);
    const struct {
        const char* kind;
        const char* ext;
        // Plain function pointers accept only lambdas that capture nothing, so the path, the
        // directory and the object arrive as arguments. A true result means that the engine
        // behaved as wanted.
        bool (*refused)(const std::string& path, const std::string& dir, ZIZobject* marker);
    } kinds[] = {
        {"model", "nff", [](const std::string& p, const std::string&, ZIZobject*) {
             return ZIZobject_loadfile(p.c_str(), nullptr, 1.0f, 0, 0) == nullptr;
         }},
        {"object group", "bnff", [](const std::string& p, const std::string&, ZIZobject*) {
             return ZIZobject_loadmulti(p.c_str(), 1.0f, 0, 0) == nullptr;
         }},
        {"universe", "dxf", [](const std::string& p, const std::string&, ZIZobject*) {
             return ZIZuniverse_loadfile(p.c_str(), nullptr, 1.0f) == 0;
         }},
        {"light", "lgt", [](const std::string& p, const std::string&, ZIZobject*) { return ZIZlight_load(p.c_str()) == 0; }},
        {"path", "pth", [](const std::string& p, const std::string&, ZIZobject* m) {
             return ZIZpath_load(p.c_str(), m) == nullptr;
         }},
        {"Targa", "tga", [](const std::string& p, const std::string&, ZIZobject*) {
             int w = 0, h = 0;
             return _ZIZtga_load_texture(p.c_str(), &w, &h) == nullptr;
         }},
        // The OBJ file itself loads; its material library is what is refused.
        {"material", "mtl", [](const std::string& p, const std::string& d, ZIZobject*) {
             // Writes a small complete model that names the FIFO or the endless file as its
             // material library. The result is therefore judged the other way round: the load has
             // to give an object.
             std::FILE* f = std::fopen((d + "/uses.obj").c_str(), "w");
             std::fprintf(f, "mtllib %s\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", p.c_str());
             std::fclose(f);
             return ZIZobject_loadfile((d + "/uses.obj").c_str(), nullptr, 1.0f, 0, 0) != nullptr;
         }},
    };
    for (const auto& k : kinds) {
        const std::string fifo = dir + "/fifo." + k.ext;
        const std::string zero = dir + "/zero." + k.ext;
        // Opening a FIFO for reading waits for a writer, and none comes, so a loader that opens it
        // without looking first would hang.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The link gives the endless device a name with the right extension, so the extension
        // cannot be the ground for refusing it.
        ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
        for (const std::string& path : {fifo, zero}) {
            SCOPED_TRACE(std::string(k.kind) + " " + path);
            const std::string d = dir;
            // Runs the block in a child. If the loader hangs, the alarm kills the child after 20
            // seconds and the expected exit code 0 does not come. _Exit ends the child at once,
            // without exit handlers or static destructors, and carries the verdict as 0 or 1.
            EXPECT_EXIT(
                {
                    alarm(20);
                    report_capture_stdout();
                    const bool refused = k.refused(path, d, marker);
                    report_captured_stdout();
                    std::_Exit(refused ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

} // namespace
