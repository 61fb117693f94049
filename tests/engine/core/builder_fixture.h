// A live universe for the builder-family tests (builder, primitives,
// terrains, reduction): every case starts with a fresh universe and no build
// open, and a case that fails with a build open does not leak it into the
// next one.
#ifndef TESTS_ENGINE_CORE_BUILDER_FIXTURE_H
#define TESTS_ENGINE_CORE_BUILDER_FIXTURE_H

#include <gtest/gtest.h>

#include "core/builder.h"
#include "core/object.h"
#include "core/poly.h"
#include "core/universe.h"
#include "ziz.h"
#include "../report_capture.h"

class BuilderUniverseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _ZIZpoly_reset();
        _ZIZbuilder_reset();
        _ZIZuniverse_resetstate();
        report_capture_stdout(); // the banner
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr) << "these tests need a universe";
    }
    void TearDown() override {
        ZIZobject* open = _ZIZbuilder_current();
        _ZIZbuilder_reset();
        if (open != nullptr) _ZIZobject_free(open);
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
        _ZIZpoly_reset();
    }
};

#endif
