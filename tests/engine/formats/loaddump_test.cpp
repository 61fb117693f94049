// Loads pinned bit for bit: an OBJ file, an NFF text file and the binary
// NFF file written from it, each made of the shapes the builder treats
// differently (triangles, quads, a concave polygon it cuts, a polygon with
// a repeated corner, one with every corner on a line, negative indices,
// given normals, texture pairs, material colours, smooth and flat shading,
// two-sided polygons, identifiers), are loaded and every polygon, vertex,
// normal and reference vertex written out in full (floats in hexadecimal).
// The dumps are compared with the ones kept in fixtures/, made when the
// readers built their records one by one: however the records come to be
// allocated, a load gives the same object.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

#include "formats/bnff.h"
#include "formats/nff.h"
#include "formats/obj.h"
#include "model_fixture.h"

namespace {

// Appends printf-style text.
void add(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string* out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

void add3(std::string* out, const char* name, const float v[3]) {
    add(out, " %s %a %a %a", name, (double)v[0], (double)v[1], (double)v[2]);
}

// Everything a load makes of one object, in list order.
std::string dump(const ZIZobject* o) {
    std::string out;
    add(&out, "object %s polycount %d shading %d\n", o->name ? o->name : "(none)", o->polycount, o->shading);
    add(&out, "radius %a", (double)o->radius);
    add3(&out, "half", o->halfextents);
    add3(&out, "at", o->pose.position);
    add(&out, "\n");
    std::map<const ZIZvertex*, int> number;
    int n = 0;
    for (const ZIZvertex* v = o->vertices; v; v = v->next) {
        number[v] = n;
        add(&out, "v%d flags %02x rgb %02x%02x%02x", n++, v->flags, v->red, v->green, v->blue);
        add3(&out, "p", v->position);
        if (v->normal) add3(&out, "n", v->normal);
        add(&out, "\n");
    }
    n = 0;
    for (const ZIZvertex* v = o->refverts; v; v = v->next) {
        add(&out, "r%d", n++);
        add3(&out, "p", v->position);
        add(&out, "\n");
    }
    n = 0;
    for (const ZIZpoly* p = o->polys; p; p = p->next) {
        add(&out, "p%d id %d flags %03x data %02x count %d rgb %02x%02x%02x%02x ring", n++, p->id, p->flags,
            p->vertexdata, p->vertexcount, p->flagbyte, p->red, p->green, p->blue);
        for (const ZIZlistnode* r = p->ring; r; r = r->next) {
            auto it = number.find(static_cast<const ZIZvertex*>(r->data));
            add(&out, " %d", it == number.end() ? -1 : it->second);
        }
        add(&out, "\n ");
        add3(&out, "normal", p->normal);
        add3(&out, "refnormal", p->refnormal);
        add(&out, "\n ");
        add3(&out, "centroid", p->centroid);
        add3(&out, "refcentroid", p->refcentroid);
        add(&out, " radius %a plane %a owner %d\n", (double)p->radius, (double)p->plane, p->owner == o);
        if (p->texture) {
            const ZIZpolytex* t = p->texture;
            add(&out, " texture %s resolved %d count %d", t->name ? t->name : "", t->resolved, t->count);
            for (int i = 0; t->u && t->v && i < t->count; i++)
                add(&out, " (%a %a)", (double)t->u[i], (double)t->v[i]);
            add(&out, "\n");
        }
    }
    return out;
}

// A bumpy grid of w x h cells, corners numbered from first (1-based) on.
std::string obj_grid(int w, int h, float lift) {
    std::string out;
    for (int y = 0; y <= h; y++)
        for (int x = 0; x <= w; x++)
            add(&out, "v %.5f %.5f %.5f\n", (double)x, (double)(lift + std::sin(x * 0.7f) * std::cos(y * 0.4f)),
                (double)y);
    return out;
}

const char kMtl[] = "newmtl Red\nKd 1 0 0\nnewmtl Tex\nKd 0.5 0.5 0.5\nmap_Kd a.tga\n";

// The OBJ text: a grid of triangles and quads with materials, then shapes
// of their own.
std::string obj_text() {
    std::string out = "mtllib m.mtl\n" + obj_grid(5, 4, 0.0f);
    const int w = 5, h = 4;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int a = 1 + y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            if ((x + y) % 3 == 0) {
                out += "usemtl red\n";
                add(&out, "f %d %d %d %d\n", a, c, d, b);
            } else {
                out += (x + y) % 3 == 1 ? "usemtl tex\n" : "usemtl off\n";
                add(&out, "f %d %d %d\nf %d %d %d\n", a, c, d, a, d, b);
            }
        }
    // A concave arrow, with texture pairs and normals.
    out += "v 20 0 0\nv 24 0 0\nv 22 0 2\nv 24 0 4\nv 20 0 4\nv 21 0 2\n"
           "vt 0 0\nvt 1 0\nvt 0.5 0.5\nvt 1 1\nvt 0 1\nvt 0.25 0.5\n"
           "vn 0 1 0\nvn 0 0.6 0.8\n"
           "usemtl tex\n"
           "f -6/1/1 -5/2/1 -4/3/2 -3/4/1 -2/5/2 -1/6/1\n"
           // A polygon with a repeated corner, and one on a line.
           "usemtl red\n"
           "f -6 -5 -5 -4\n"
           "v 30 0 0\nv 31 0 0\nv 32 0 0\n"
           "f -3 -2 -1\n"
           // A pentagon that does not lie in one plane.
           "v 40 0 0\nv 42 0.5 0\nv 43 0 2\nv 41 -0.5 3\nv 39 0 1.5\n"
           "f -5 -4 -3 -2 -1\n"
           // An unused vertex.
           "v 99 99 99\n";
    return out;
}

// The NFF text: a grid with a given normal, smooth corners, a vertex
// colour and a two-sided polygon, then a flat object with a concave
// polygon.
std::string nff_text() {
    std::string out = "nff\nversion 2.1\nhill shading=on\n";
    const int w = 4, h = 3;
    add(&out, "%d\n", (w + 1) * (h + 1));
    for (int y = 0; y <= h; y++)
        for (int x = 0; x <= w; x++) {
            add(&out, "%d %.4f %d", x, (double)(std::sin(x * 0.9f) * std::cos(y * 0.5f)), y);
            if (x == 2 && y == 1) out += " norm 0 1 0";
            if (x == 3 && y == 2) out += " rgb 0x102030";
            if (x == 1 || y == 2) out += " N";
            out += "\n";
        }
    add(&out, "%d\n", 2 * w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            add(&out, "3 %d %d %d 0x%03x%s\n3 %d %d %d 0xabc id=%d\n", a, c, b, (x * 97 + y * 31) & 0xfff,
                x == 1 && y == 1 ? " both" : "", b, c, d, x + 10 * y + 1);
        }
    out += "flat shading=off\n7\n0 0 0\n4 0 0\n2 0 2\n4 0 4\n0 0 4\n1 0 2\n2 0 2\n"
           "3\n6 0 1 2 3 4 5 0xf00\n3 0 1 1 0x0f0\n4 5 6 2 4 0x00f both\n";
    return out;
}

class LoadDump : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        ZIZuniverse_setoption(6, 0); // 24-bit colours
    }
    // The dump of every object of a list.
    static std::string dump_list(const ZIZlistnode* list) {
        std::string out;
        for (; list; list = list->next)
            out += dump(static_cast<const ZIZobject*>(list->data));
        return out;
    }
    // Compares with the kept dump of that name.
    static void expect_dump(const std::string& got, const char* name) {
        const std::string kept = slurp(std::string(KEL_FIXTURES) + "/" + name);
        ASSERT_FALSE(kept.empty()) << "no kept dump " << name;
        EXPECT_EQ(got, kept) << "the load differs from the kept dump " << name;
    }
};

TEST_F(LoadDump, ObjLoadsAsKept) {
    put("m.mtl", kMtl);
    const std::string path = put("m.obj", obj_text());
    for (float scale : {1.0f, 2.5f}) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        report_capture_stdout();
        report_capture_stderr();
        ZIZobject* o = ZIZobj_readobjects(f, path.c_str(), scale, 0, 0);
        said = report_captured_stdout();
        (void)report_captured_stderr();
        std::fclose(f);
        ASSERT_NE(o, nullptr) << said;
        expect_dump(dump(o), scale == 1.0f ? "loaddump_obj.txt" : "loaddump_obj_scaled.txt");
        _ZIZobject_free(o);
    }
}

TEST_F(LoadDump, NffTextAndBinaryLoadAsKept) {
    ZIZlistnode* text = read(ZIZnff_readobjects, nff_text(), 0);
    ASSERT_NE(text, nullptr) << said;
    expect_dump(dump_list(text), "loaddump_nff.txt");
    // The merged load of the same file.
    ZIZlistnode* merged = read(ZIZnff_readobjects, nff_text(), 1);
    ASSERT_NE(merged, nullptr) << said;
    expect_dump(dump_list(merged), "loaddump_nff_merged.txt");
    // The binary file written from the first object, read back.
    const std::string bytes =
        write([&](std::FILE* f) { return ZIZbnff_writeobject(f, static_cast<ZIZobject*>(text->data), nullptr); });
    ZIZlistnode* binary = read(ZIZbnff_readobjects, bytes, 1);
    ASSERT_NE(binary, nullptr) << said;
    expect_dump(dump_list(binary), "loaddump_bnff.txt");
    drop(text);
    drop(merged);
    drop(binary);
}

} // namespace
