// A live universe and a temporary directory of model files for the model
// file tests: every case starts with a fresh universe, ZIZMODELS unset, and
// an empty directory that is removed with everything in it afterwards.
// Reports on standard output are captured and kept for the case to read.
// The texture images the cases name (a, wall, floor, w, x: 16 x 16 grey
// Targa files) are found along ZIZIMAGES in the directory's images/.
#ifndef TESTS_ENGINE_FORMATS_MODEL_FIXTURE_H
#define TESTS_ENGINE_FORMATS_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/builder.h"
#include "core/lists.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/services.h"
#include "core/universe.h"
#include "render/polytex.h"
#include "ziz.h"
#include "../report_capture.h"

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZservices_reset();
        _ZIZpoly_reset();
        _ZIZbuilder_reset();
        _ZIZuniverse_resetstate();
        unsetenv("ZIZMODELS");
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "these tests need a universe";
        char pattern[] = "/tmp/kel-modelXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::string tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 8, 0};
        tga.append(256, '\x80');
        for (const char* image : {"a", "wall", "floor", "w", "x"})
            put(std::string("images/") + image + ".tga", tga);
        setenv("ZIZIMAGES", (dir + "/images").c_str(), 1);
        _ZIZpolytex_reset();
    }
    void TearDown() override {
        _ZIZbuilder_reset();
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        _ZIZpoly_reset();
        unsetenv("ZIZMODELS");
        unsetenv("ZIZIMAGES");
        _ZIZpolytex_reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Writes bytes into dir/name (subdirectories made) and gives the path.
    std::string put(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    static std::string slurp(const std::string& path) {
        std::string out;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
        return out;
    }

    // Reads a stream of bytes with a list reader; the output is kept in `said`.
    template <typename Reader>
    ZIZlistnode* read(Reader reader, const std::string& bytes, u8 merge = 1, ZIZpose* view = nullptr,
                      float scale = 1.0f) {
        std::string copy = bytes;
        std::FILE* f = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
        if (copy.empty()) f = std::fopen("/dev/null", "rb");
        ZIZpose ignore;
        report_capture_stdout();
        report_capture_stderr();
        ZIZlistnode* list = reader(f, "test", view ? view : &ignore, scale, merge, 0, 0);
        said = report_captured_stdout();
        (void)report_captured_stderr();
        std::fclose(f);
        return list;
    }
    // Writes into memory with a writer and gives the bytes.
    template <typename Writer> std::string write(Writer writer, u8* result = nullptr) {
        char* buf = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&buf, &size);
        report_capture_stdout();
        u8 r = writer(f);
        said = report_captured_stdout();
        std::fclose(f);
        std::string out(buf, size);
        std::free(buf);
        if (result) *result = r;
        return out;
    }
    // Frees a list that a reader returned (objects never put in the scene).
    static void drop(ZIZlistnode* list) {
        for (ZIZlistnode* n = list; n; n = n->next)
            _ZIZobject_free(static_cast<ZIZobject*>(n->data));
        _ZIZlist_free(list);
    }
    static int length(ZIZlistnode* list) {
        int n = 0;
        for (; list; list = list->next)
            n++;
        return n;
    }
    static int vertexcount(const ZIZobject* o) {
        int n = 0;
        for (ZIZvertex* v = o->vertices; v; v = v->next)
            n++;
        return n;
    }

    std::string dir;
    std::string said;
};

// Little-endian bytes of the binary model files.
inline std::string b8(int v) {
    return std::string(1, (char)v);
}
inline std::string b16(int v) {
    return b8(v & 0xff) + b8((v >> 8) & 0xff);
}
inline std::string b32(long v) {
    return b16((int)(v & 0xffff)) + b16((int)((v >> 16) & 0xffff));
}
inline std::string bf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return b32(u);
}

#endif
