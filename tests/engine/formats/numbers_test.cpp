// Numbers in model files, across the text readers that share the
// tokenizer's number rule and the binary readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/services.h"
#include "formats/3dg1.h"
#include "formats/bnff.h"
#include "formats/dxfread.h"
#include "model_fixture.h"
#include "core/tokenizer.h"
#include "../report_capture.h"

namespace {

// Numbers in model files are decimal numbers a float holds, in every text
// reader (the tokenizer, the DXF scanner, 3DG1): "nan", "inf", hex floats,
// a decimal comma and values past the float range are refused, so no
// NaN or infinite vertex ever loads; the binary readers refuse a float that
// is not finite.
class ModelNumbers : public ModelTest {};

TEST_F(ModelNumbers, OnlyFiniteDecimalNumbersAreRead) {
    const struct {
        const char* text;
        bool taken;
        float value;
    } cases[] = {
        {"nan", false, 0},   {"inf", false, 0},     {"-inf", false, 0},     {"1e39", false, 0},
        {"-1e39", false, 0}, {"0x1p1", false, 0},   {"1,5", false, 0},      {"infinity", false, 0},
        {"2.5", true, 2.5f}, {"-.5e1", true, -5.0f}, {"+3.", true, 3.0f},   {"1e-50", true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The tokenizer: the caret report and the reader's warning.
        std::string text = std::string("7 ") + c.text + "\n";
        std::FILE* f = fmemopen(text.data(), text.size(), "r");
        _ZIZtoken_reader* r = _ZIZtoken_open("n.nff", f, "//");
        float v[2] = {-1.0f, -1.0f};
        report_capture_stdout();
        report_capture_stderr();
        EXPECT_EQ(_ZIZtoken_read_float2(r, v, "Coordinate"), c.taken ? 1 : 0);
        const std::string out = report_captured_stdout();
        (void)report_captured_stderr();
        if (c.taken) {
            EXPECT_EQ(v[1], c.value);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out, "ZIZ Warning: Line 1 in 'n.nff'.\n" + text +
                               "^\nZIZ Warning: Coordinate invalid.  Remember not to use punctuation.\n");
            EXPECT_FALSE(std::isnan(v[1]) || std::isinf(v[1]));
        }
        _ZIZtoken_close(r);
        std::fclose(f);

        // DXF: the number as a corner's x.
        std::string dxf = std::string("  0\nSECTION\n  2\nENTITIES\n  0\n3DFACE\n  8\nA\n 62\n1\n 10\n") + c.text +
                          "\n 20\n0\n 11\n1\n 21\n0\n 12\n1\n 22\n1\n 13\n0\n 23\n1\n  0\nENDSEC\n  0\nEOF\n";
        f = fmemopen(dxf.data(), dxf.size(), "r");
        ZIZpose view;
        report_capture_stdout();
        ZIZlistnode* list = ZIZdxf_readobjects(f, 1.0f, &view, 1, 0);
        const std::string dxfsaid = report_captured_stdout();
        std::fclose(f);
        EXPECT_EQ(list != nullptr, c.taken) << dxfsaid;
        if (!c.taken) {
            EXPECT_NE(dxfsaid.find("line 12: '" + std::string(c.text) + "' is not a decimal number"), std::string::npos)
                << dxfsaid;
        }
        drop(list);

        // 3DG1: the number as the first vertex's x.
        std::string g = std::string("3DG1\n3\n") + c.text + " 0 0\n1 0 0\n0 1 0\n3 0 1 2 1\n";
        f = fmemopen(g.data(), g.size(), "r");
        report_capture_stdout();
        ZIZobject* o = ZIZ3dg1_readobjects(f, 1.0f, 0);
        const std::string gsaid = report_captured_stdout();
        std::fclose(f);
        EXPECT_EQ(o != nullptr, c.taken) << gsaid;
        if (o) {
            EXPECT_FALSE(std::isnan(o->vertices->position[0]));
        }
        _ZIZobject_free(o);
    }

    // Binary NFF: a NaN coordinate (a bit pattern no text can spell).
    const std::string nan = bf(std::nanf(""));
    auto vert = [](const std::string& x) { return x + bf(0) + bf(0) + b8(0); };
    const std::string bnff = std::string("bnff") + b8(0x10) + b8(3) + b8(1) + "t" + b32(3) + vert(nan) +
                             vert(bf(1)) + vert(bf(0)) + b32(1) + b8(3) + b16(0) + b16(1) + b16(2) + b8(0) +
                             b8(0) + b8(0) + b8(0);
    ZIZlistnode* list = read(ZIZbnff_readobjects, bnff);
    EXPECT_EQ(list, nullptr);
    EXPECT_NE(said.find("not finite"), std::string::npos) << said;
    drop(list);
}

} // namespace
