// Wavefront OBJ: the corner reference forms and negative indices, the
// coordinate conventions of option 3, material and map libraries (found
// beside the OBJ file, names lower-cased, a texture name tried again
// without its extension), the faults mended (a failed read ends the open
// build and frees the libraries of earlier reads; an unknown keyword fails
// the load, never the program), loads through the dispatch and the hostile
// sweep.
#include <string>

#include "../report_capture.h"
#include "formats/obj.h"
#include "model_fixture.h"

namespace {

class Obj : public ModelTest {
  protected:
    // Reads text written to dir/name with the OBJ reader; output in said.
    ZIZobject* load(const std::string& text, const std::string& name = "m.obj", float scale = 1.0f) {
        std::string path = put(name, text);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        report_capture_stdout();
        report_capture_stderr();
        ZIZobject* o = ZIZobj_readobjects(f, path.c_str(), scale, 0, 0);
        said = report_captured_stdout();
        (void)report_captured_stderr();
        std::fclose(f);
        return o;
    }
    static int polys(const ZIZobject* o) {
        int n = 0;
        for (ZIZpoly* p = o->polys; p; p = p->next)
            n++;
        return n;
    }
};

const char* kQuad = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\n";

TEST_F(Obj, VertexReferenceForms) {
    struct Case {
        const char* token;
        int ok, v, t, n;
    } cases[] = {
        {"4", 1, 4, 0, 0},       {"4/2", 1, 4, 2, 0},  {"4/2/3", 1, 4, 2, 3}, {"4//2", 1, 4, 0, 2},
        {"-1/-2/-3", 1, -1, -2, -3}, {"4/x/2", 0, 4, 0, 0}, {"x", 0, 0, 0, 0},   {"/1", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int v, t, n;
        EXPECT_EQ(_ZIZobj_parsevertexref(c.token, &v, &t, &n), c.ok) << c.token;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.token;
            EXPECT_EQ(t, c.t) << c.token;
            EXPECT_EQ(n, c.n) << c.token;
        }
    }
}

TEST_F(Obj, EveryReferenceFormAndNegativeIndicesMakeFaces) {
    std::string text = std::string(kQuad) +
                       "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
                       "g one\nf 1 2 3\nf 1/1 2/2 3/3\ng two\nf 1/1/1 2/2/1 3/3/1\nf 1//1 3//1 4//1\n"
                       "o thing\ns 1\nf -4 -3 -2 -1\n";
    ZIZobject* o = load(text);
    ASSERT_NE(o, nullptr) << said;
    EXPECT_EQ(polys(o), 5);
    EXPECT_EQ(vertexcount(o), 4);
    _ZIZobject_free(o);
}

TEST_F(Obj, OptionThreeKeepsCoordinatesAndTextureV) {
    for (int old = 0; old < 2; old++) {
        ZIZuniverse_setoption(3, old);
        ZIZobject* o = load("v 1 2 3\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        ASSERT_NE(o, nullptr) << said;
        bool found = false;
        for (ZIZvertex* v = o->vertices; v; v = v->next)
            if (v->position[0] == 1.0f && v->position[1] == (old ? 2.0f : -2.0f) &&
                v->position[2] == (old ? 3.0f : -3.0f))
                found = true;
        EXPECT_TRUE(found) << old;
        _ZIZobject_free(o);
    }
}

TEST_F(Obj, NegativeIndicesCountBackAndZeroIsRefused) {
    std::string ten;
    for (int i = 0; i < 10; i++)
        ten += "v " + std::to_string(i * 10) + " " + std::to_string((i % 3) * 10) + " " + std::to_string(i * i) + "\n";
    ZIZobject* o = load(ten + "f -1 -2 -3\n");
    ASSERT_NE(o, nullptr) << said;
    EXPECT_EQ(vertexcount(o), 3); // only the three used survive the finish
    bool last = false;
    for (ZIZvertex* v = o->vertices; v; v = v->next)
        if (v->position[0] == 90.0f) last = true;
    EXPECT_TRUE(last);
    _ZIZobject_free(o);
    EXPECT_EQ(load(ten + "f 0 1 2\n"), nullptr);
    EXPECT_NE(said.find("Invalid Vertex.\n"), std::string::npos) << said;
    EXPECT_EQ(load(ten + "f 1 2 11\n"), nullptr);
}

TEST_F(Obj, AWhiteTriangleAndAFourthValueIsAKeyword) {
    ZIZobject* o = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(polys(o), 1);
    EXPECT_EQ(o->polys->red, 255);
    EXPECT_EQ(o->polys->green, 255);
    EXPECT_EQ(o->polys->blue, 255);
    _ZIZobject_free(o);
    EXPECT_EQ(load("v 0 0 0 1\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), nullptr);
    EXPECT_NE(said.find("Unrecognized keyword.\n"), std::string::npos) << said;
}

// Plain lines are scanned directly and the rest of a file from its first
// other line goes through the tokenizer: both must read every number as
// the tokenizer's rule does, and a report after the hand-over must name
// the line of the file it is on.
TEST_F(Obj, DirectScanAndTokenizerReadAlike) {
    const char* words[] = {"0",        "-0",     "2.5",   "-17.125", "12345.6789012345", "0.1234567890123456789",
                           "1e3",      "+3.",    "5.",    ".5",      "-.5e1",           "-2.5E2",
                           "0.3",      "1e-50",  "007.50", "1234.5678901234567"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        const std::string body = std::string("v ") + word + " 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\n";
        // A continued first line gives the whole file to the tokenizer.
        ZIZobject* scanned = load(body);
        ASSERT_NE(scanned, nullptr) << said;
        ZIZobject* tokenized = load("g a \\\n b\n" + body);
        ASSERT_NE(tokenized, nullptr) << said;
        ZIZvertex* v = scanned->vertices;
        ZIZvertex* w = tokenized->vertices;
        for (; v && w; v = v->next, w = w->next)
            for (int i = 0; i < 3; i++) EXPECT_EQ(v->position[i], w->position[i]);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(w, nullptr);
        _ZIZobject_free(scanned);
        _ZIZobject_free(tokenized);
    }
    // A refused number or corner names its own line, before and after a
    // continued line hands the file to the tokenizer.
    const struct {
        std::string text;
        const char* line;
        const char* report;
    } bad[] = {
        {"v 0 0 0\nv 1 0 0\nv 0x1p3 1 0\nf 1 2 3\n", "Line 3 in", "Vertex Coordinate invalid."},
        {"v 0 0 0\nv 1 0 \\\n 0\nv nan 1 0\nf 1 2 3\n", "Line 4 in", "Vertex Coordinate invalid."},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\n# note\nf 1 2 9\n", "Line 5 in", "Invalid Vertex."},
        {"v 0 0 0\nv 1 0 \\\n 0\nv 0 1 0\nf 1 2 3\nf 1 2 -4\n", "Line 6 in", "Invalid Vertex."},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1e39 0 0\n", "Line 4 in", "Vertex Normal Coordinate invalid."},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nfoo 1\n", "Line 4 in", "Unrecognized keyword."},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(load(c.text), nullptr) << c.text;
        EXPECT_NE(said.find(c.line), std::string::npos) << c.text << "\nsaid:\n" << said;
        EXPECT_NE(said.find(c.report), std::string::npos) << c.text << "\nsaid:\n" << said;
    }
}

// The reader holds a large file a window (1 MiB) at a time: a line cut by
// a window's end, whether scanned, handed to the tokenizer or reported on,
// must read as it does when the tokenizer takes the whole file. A first
// line holding a continuation character gives the file to the tokenizer
// without changing the offsets or line numbers of the rest; the same file
// with a plain first line is scanned. Each body is placed to cross the
// first window's end at several points, after a filler of "g" lines, with
// and without a "v" line before it (without, the reader must look past
// the first window to know the file is a model).
TEST_F(Obj, LargeFilesReadAsTheTokenizerReadsThem) {
    const std::size_t window = 1u << 20;
    // Each body, and whether the file holding it is a model.
    const struct {
        std::string text;
        bool model;
    } body[] = {
        {"v 1.5 2.25 -3.125\nv 10 0 0\nv 0 10 0\nf 1 2 3\n", true},
        {"v 0 0 0\nv 1 0 0\nv 0x1p3 1 0\nf 1 2 3\n", false},
        {"v 0 0 0\nv 1 0 \\\n 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n", false},
        // The tokenizer takes a line too long for it in two: the second
        // part is no statement.
        {"g " + std::string(1500, 'x') + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false},
        {"vt 0.5 0.25\nvn 0 0 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf -3/1/1 -2/1/1 -1/1/1", true}, // no last line feed
        {"g end\n", false},
    };
    struct Read {
        bool object;
        std::string said;
        std::vector<float> positions;
        int polys;
    };
    auto read = [&](const std::string& text) {
        ZIZobject* o = load(text);
        Read r{o != nullptr, said, {}, 0};
        if (o) {
            for (ZIZvertex* v = o->vertices; v; v = v->next)
                r.positions.insert(r.positions.end(), v->position, v->position + 3);
            r.polys = polys(o);
            _ZIZobject_free(o);
        }
        return r;
    };
    for (const auto& [b, model] : body)
        for (const char* start : {"#.\n", "#.\nv 5 5 5\n"})
            for (std::size_t before : {0, 1, 2, 5, 9, 14, 20}) {
                // Filler lines of varied lengths up to where the body starts.
                std::string text = start;
                const std::size_t at = window - before;
                for (std::size_t n = 0; text.size() + 300 < at; n++)
                    text += "g " + std::string(40 + n % 150, 'a') + "\n";
                text += "g " + std::string(at - text.size() - 3, 'b') + "\n" + b;
                ASSERT_EQ(text.find(b), at);
                SCOPED_TRACE(b.substr(0, 40) + " | " + start + " | " + std::to_string(before));
                const Read scanned = read(text);
                text[1] = '\\';
                const Read tokenized = read(text);
                EXPECT_EQ(scanned.object, model) << scanned.said;
                EXPECT_EQ(tokenized.object, model) << tokenized.said;
                EXPECT_EQ(scanned.said, tokenized.said);
                EXPECT_EQ(scanned.positions, tokenized.positions);
                EXPECT_EQ(scanned.polys, tokenized.polys);
            }
}

// A stream whose length cannot be known beforehand (a pipe) reads whole.
TEST_F(Obj, AStreamOfUnknownLengthLoads) {
    const std::string text = std::string("# piped\n") + kQuad + "f 1 2 3 4\nf 1 3 4";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), (ssize_t)text.size());
    ::close(fds[1]);
    std::FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    report_capture_stdout();
    ZIZobject* o = ZIZobj_readobjects(f, "piped.obj", 1.0f, 0, 0);
    said = report_captured_stdout();
    std::fclose(f);
    ASSERT_NE(o, nullptr) << said;
    EXPECT_EQ(polys(o), 2);
    _ZIZobject_free(o);
}

TEST_F(Obj, MaterialsGiveColourAndTexture) {
    put("images/sub/wall.tga", slurp(dir + "/images/wall.tga"));
    put("lib/Mat.mtl", "# materials\nnewmtl BRICK\nKd 1 0.5 0\nKa 1 1 1\nmap_Kd -s 1 1 1 sub\\wall.gif\n"
                       "newmtl plain\nKd spectral 1\nfoo 1\n");
    // The library is named with other case and Windows separators and lies
    // beside the OBJ file, not in the current directory.
    ZIZobject* o = load(std::string("mtllib lib\\mat.MTL\n") + kQuad + "usemtl Brick\nf 1 2 3 4\nusemtl PLAIN\nf 1 3 4\n");
    ASSERT_NE(o, nullptr) << said;
    EXPECT_NE(said.find("Unknown material file keyword\n"), std::string::npos) << said;
    int textured = 0, brick = 0, black = 0;
    for (ZIZpoly* p = o->polys; p; p = p->next) {
        if (p->texture) textured++;
        if (p->red == 255 && p->green == 127 && p->blue == 0) brick++;
        if (p->red == 0 && p->green == 0 && p->blue == 0) black++;
    }
    // wall.gif is missing: wall (the Targa image) is used after one try,
    // and the later face keeps the cut name.
    EXPECT_GE(brick, 1);
    EXPECT_GE(textured, 1);
    EXPECT_GE(black, 1);
    s32 colour;
    const char* texture;
    EXPECT_EQ(_ZIZobj_findmaterial("brick", &colour, &texture), 1);
    EXPECT_EQ(colour, 0xFF7F00);
    _ZIZobject_free(o);
}

TEST_F(Obj, MapLibrariesNameTextures) {
    put("m.map", "newmap stone\nKd wall\nKa 1\nnewmap empty\nKs 1\n");
    ZIZobject* o = load(std::string("maplib m.map\n") + kQuad + "usemap stone\nf 1 2 3 4\n");
    ASSERT_NE(o, nullptr) << said;
    const char* texture;
    EXPECT_EQ(_ZIZobj_findmap("stone", &texture), 1);
    EXPECT_EQ(_ZIZobj_findmap("empty", &texture), 0); // no texture: dropped
    bool textured = false;
    for (ZIZpoly* p = o->polys; p; p = p->next)
        textured |= p->texture != nullptr;
    EXPECT_TRUE(textured);
    _ZIZobject_free(o);
}

TEST_F(Obj, AFailedReadEndsTheBuildAndFreesEarlierLibraries) {
    put("a.mtl", "newmtl red\nKd 1 0 0\n");
    ZIZobject* bad = load(std::string("mtllib a.mtl\n") + kQuad + "usemtl red\nf 1 2 3\nbogus 1 2\n");
    EXPECT_EQ(bad, nullptr);
    EXPECT_NE(said.find("Unrecognized keyword.\n"), std::string::npos) << said;
    EXPECT_EQ(_ZIZbuilder_current(), nullptr);
    // The next read begins its own build and knows nothing of "red".
    ZIZobject* o = load(std::string(kQuad) + "usemtl red\nf 1 2 3\n");
    ASSERT_NE(o, nullptr) << said;
    EXPECT_EQ(o->polys->green, 255);
    EXPECT_EQ(_ZIZobj_findmaterial("red", nullptr, nullptr), 0);
    _ZIZobject_free(o);
    // A missing library is reported and the read goes on.
    o = load(std::string("mtllib none.mtl\n") + kQuad + "f 1 2 3\n");
    ASSERT_NE(o, nullptr);
    EXPECT_NE(said.find("Couldn't open wavefront material file 'none.mtl'\n"), std::string::npos) << said;
    _ZIZobject_free(o);
}

TEST_F(Obj, LoadsThroughTheDispatch) {
    std::string path = put("box.obj", std::string("# made elsewhere\r\n") + kQuad + "f 1 2 3 4\r\n");
    ZIZobject* o = ZIZobject_new(path.c_str(), nullptr, 2.0f, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(ZIZobject_getname(o), "box");
    EXPECT_EQ(polys(o), 1);
    std::string bad = put("bad.obj", std::string(kQuad) + "f 1 2 3\nwhat\n");
    report_capture_stdout();
    EXPECT_EQ(ZIZobject_new(bad.c_str(), nullptr, 1.0f, 0, 0), nullptr);
    report_captured_stdout();
    EXPECT_NE(ZIZobject_new(path.c_str(), nullptr, 1.0f, 0, 0), nullptr);
}

TEST_F(Obj, HostileFiles) {
    struct Case {
        std::string text;
        bool object;
    } cases[] = {
        {"", false},
        {"# only a comment\n", false},
        {"f 1 2 3\n", false},
        {std::string(kQuad) + "f 1 2 3\n\x01\x02garbage", false},
        {std::string(kQuad) + "f 1 2\n", false},   // refused face: no polygon left
        {std::string(kQuad) + "f 1 2 3 4 99999999999999999999\n", false},
        {std::string(kQuad) + "vt 1\n", false},
        {std::string(kQuad) + "usemtl\nusemap\nmtllib\nmaplib\nf 1 2 3\n", true},
    };
    for (const Case& c : cases) {
        ZIZobject* o = load(c.text);
        EXPECT_EQ(o != nullptr, c.object) << c.text << said;
        EXPECT_EQ(_ZIZbuilder_current(), nullptr);
        if (o) _ZIZobject_free(o);
    }
    std::string good = std::string("mtllib x.mtl\n") + kQuad + "vt 0 0\nvn 0 0 1\nusemtl x\nf 1/1/1 2/1/1 3//1\nf -1 -2 -3\n";
    for (std::size_t n = 0; n <= good.size(); n++) {
        ZIZobject* o = load(good.substr(0, n));
        EXPECT_EQ(_ZIZbuilder_current(), nullptr) << n;
        if (o) _ZIZobject_free(o);
    }
}

} // namespace
