// Shared frame of the DXF tests: a live universe per case, DXF text read
// from memory, and the objects and output of a read.
#ifndef TESTS_ENGINE_FORMATS_DXF_FIXTURE_H
#define TESTS_ENGINE_FORMATS_DXF_FIXTURE_H

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../report_capture.h"
#include "core/builder.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "formats/dxfread.h"
#include "ziz.h"

// A file of one ENTITIES section holding the given entity text.
inline std::string Entities(const std::string& body) {
    return "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
}

class DxfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZbuilder_reset();
        _ZIZuniverse_resetstate();
        report_capture_stdout();
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
    }
    void TearDown() override {
        for (ZIZlistnode* list : lists_) Free(list);
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        _ZIZpoly_reset();
    }

    // Reads the text as a DXF file; the result is freed at the end of the
    // case. out (may be null) receives what the read wrote on standard
    // output.
    ZIZlistnode* Read(const std::string& text, u8 merge = 1, std::string* out = nullptr,
                      ZIZpose* view = nullptr, float scale = 1.0f) {
        std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        if (text.empty()) f = std::tmpfile();
        EXPECT_NE(f, nullptr);
        report_capture_stdout();
        ZIZlistnode* list = ZIZdxf_readobjects(f, scale, view, merge, 0);
        const std::string written = report_captured_stdout();
        if (out != nullptr) *out = written;
        std::fclose(f);
        if (list != nullptr) lists_.push_back(list);
        return list;
    }
    // The one object of a merged read, or null.
    ZIZobject* ReadOne(const std::string& text, std::string* out = nullptr) {
        ZIZlistnode* list = Read(text, 1, out);
        return list != nullptr ? static_cast<ZIZobject*>(list->data) : nullptr;
    }

    static std::vector<ZIZpoly*> Polys(const ZIZobject* o) {
        std::vector<ZIZpoly*> out;
        for (ZIZpoly* p = o->polys; p != nullptr; p = p->next) out.push_back(p);
        return out;
    }
    static int CountVertices(const ZIZobject* o) {
        int n = 0;
        for (const ZIZvertex* v = o->vertices; v != nullptr; v = v->next) n++;
        return n;
    }
    static std::vector<ZIZvertex*> Ring(const ZIZpoly* p) {
        std::vector<ZIZvertex*> out;
        for (const ZIZlistnode* n = p->ring; n != nullptr; n = n->next)
            out.push_back(static_cast<ZIZvertex*>(n->data));
        return out;
    }

  private:
    static void Free(ZIZlistnode* list) {
        for (ZIZlistnode* n = list; n != nullptr; n = n->next)
            _ZIZobject_free(static_cast<ZIZobject*>(n->data));
        for (ZIZlistnode* n = list; n != nullptr;) {
            ZIZlistnode* next = n->next;
            ZIZfree(n);
            n = next;
        }
    }
    std::vector<ZIZlistnode*> lists_;
};

#endif
