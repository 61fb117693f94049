// The texture stand-in: the three kinds of polygon texture record the
// engine meets before textures are built (unresolved, resolved with
// coordinates, resolved without) through copy, apply and delete. The image
// reference counts must balance and every owned array must be the record's
// own, so the sanitizer build sees no leak and no double free.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/texseam.h"
#include "ziz/services.h"

namespace {

// The copy lives in a ZIZmalloc block one byte longer than strlen, for the terminator, so dup("")
// still gives a real one-byte block and not null. A record needs such a block because it owns its
// name; a string literal could not be handed over. The text must not be null.
char* dup(const char* text) {
    char* copy = static_cast<char*>(ZIZmalloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// The array does not carry its length, so whoever stores it in a record has to set count to the
// number of values given here.
float* floats(std::initializer_list<float> values) {
    float* array = static_cast<float*>(ZIZmalloc(values.size() * sizeof(float)));
    int i = 0;
    for (float f : values)
        array[i++] = f;
    return array;
}

// ZIZmalloc is not relied on to clear the block: the memset makes pointers, counts and flags zero,
// so the makers below set only what differs. A record taken straight from here has a null name and
// a scale of 1.
ZIZpolytex* blank() {
    ZIZpolytex* t = static_cast<ZIZpolytex*>(ZIZmalloc(sizeof(ZIZpolytex)));
    std::memset(t, 0, sizeof *t);
    t->scale = 1.0f;
    return t;
}

/* One kind of record, made fresh on image (which it references when it is
 * resolved). */
struct Kind {
    const char* id;
    // Decides the expected reference counts: a copy of a resolved record adds one to the image, a
    // copy of an unresolved one adds none.
    bool resolved;
    int count; /* coordinates the record carries */
    // The caller owns the result and must pass it to _ZIZtexseam_delete or leave it in a polygon
    // for apply to replace.
    ZIZpolytex* (*make)(ZIZbitmap* image);
};

const Kind kKinds[] = {
    {"unresolved", false, 0,
     [](ZIZbitmap*) {
         // The image argument is ignored, so no count moves. Name, rotation and shaded are set
         // away from their blank values; a copy that dropped one of them would then differ.
         ZIZpolytex* t = blank();
         t->name = dup("S_brick.tga");
         t->rotation = 30.0f;
         t->shaded = 1;
         return t;
     }},
    {"resolved with coordinates", true, 3,
     [](ZIZbitmap* image) {
         ZIZpolytex* t = blank();
         t->name = dup("");
         t->image = image;
         // The record is built by hand, so its reference is counted by hand too. Deleting the
         // record takes one away, and without this step the count would end below its start.
         image->refcount++;
         t->u = floats({0.0f, 1.0f, 0.5f});
         t->v = floats({0.0f, 0.0f, 1.0f});
         // Must equal the length of both arrays above, since copy reads that many pairs.
         t->count = 3;
         t->transparent = 1;
         t->resolved = 1;
         return t;
     }},
    {"resolved without coordinates", true, 0,
     [](ZIZbitmap* image) {
         ZIZpolytex* t = blank();
         t->name = dup("");
         t->image = image;
         image->refcount++;
         // u, v and count stay null and zero from blank(), which is a valid resolved record.
         t->resolved = 1;
         return t;
     }},
};

// Both images are plain members and not heap blocks, so an engine call that freed an image once
// its count fell to zero would free memory it never allocated.
class TexSeam : public ::testing::Test {
  protected:
    ZIZbitmap image{};
    ZIZbitmap other{};
    void SetUp() override {
        image.refcount = 0;
        other.refcount = 0;
    }
};

TEST_F(TexSeam, NothingIsFoundByNameUntilTheCacheExists) {
    EXPECT_EQ(_ZIZtexseam_get("brick.tga"), nullptr);
    EXPECT_EQ(_ZIZtexseam_get(nullptr), nullptr);
    EXPECT_EQ(_ZIZtexseam_openfile(nullptr), nullptr);
    // Null is a valid argument throughout: the functions that return something give null, and
    // delete and release simply return.
    EXPECT_EQ(_ZIZtexseam_copy(nullptr), nullptr);
    _ZIZtexseam_delete(nullptr);
    _ZIZtexseam_release(nullptr);
}

TEST_F(TexSeam, CopyIsAWholeRecordOfItsOwn) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.id);
        ZIZpolytex* from = k.make(&image);
        // 1 for a resolved kind and 0 for the unresolved one, so the count after the copy is 2 or
        // 0.
        const int held = image.refcount;
        ZIZpolytex* copy = _ZIZtexseam_copy(from);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, from);
        EXPECT_EQ(image.refcount, held + (k.resolved ? 1 : 0));
        EXPECT_EQ(copy->image, from->image);
        EXPECT_STREQ(copy->name, from->name);
        // On char pointers this compares addresses, while the STREQ before it compares text: equal
        // words in two separate blocks.
        EXPECT_NE(copy->name, from->name);
        EXPECT_EQ(copy->rotation, from->rotation);
        EXPECT_EQ(copy->scale, from->scale);
        EXPECT_EQ(copy->shaded, from->shaded);
        EXPECT_EQ(copy->transparent, from->transparent);
        EXPECT_EQ(copy->resolved, from->resolved);
        EXPECT_EQ(copy->count, k.count);
        if (k.count > 0) {
            // Fatal checks, because the loop below reads through both pointers.
            ASSERT_NE(copy->u, nullptr);
            ASSERT_NE(copy->v, nullptr);
            EXPECT_NE(copy->u, from->u);
            EXPECT_NE(copy->v, from->v);
            for (int i = 0; i < k.count; i++) {
                EXPECT_EQ(copy->u[i], from->u[i]);
                EXPECT_EQ(copy->v[i], from->v[i]);
            }
        } else {
            EXPECT_EQ(copy->u, nullptr);
            EXPECT_EQ(copy->v, nullptr);
        }
        // Each deletion drops its own reference and frees its own arrays.
        _ZIZtexseam_delete(from);
        EXPECT_EQ(image.refcount, k.resolved ? 1 : 0);
        _ZIZtexseam_delete(copy);
        EXPECT_EQ(image.refcount, 0);
    }
}

TEST_F(TexSeam, CopyOfAHalfRecordCarriesNoCoordinates) {
    // Only one array of the two: nothing to pair, so the copy has none.
    ZIZpolytex* half = blank();
    // The name is left null here on purpose of the check below: the copy is expected to carry an
    // empty string in its place.
    half->image = &image;
    image.refcount++;
    half->u = floats({1.0f, 2.0f});
    half->count = 2;
    half->resolved = 1;
    ZIZpolytex* copy = _ZIZtexseam_copy(half);
    EXPECT_STREQ(copy->name, "");
    EXPECT_EQ(copy->u, nullptr);
    EXPECT_EQ(copy->v, nullptr);
    EXPECT_EQ(copy->count, 0);
    _ZIZtexseam_delete(copy);
    _ZIZtexseam_delete(half);
    EXPECT_EQ(image.refcount, 0);
}

TEST_F(TexSeam, ApplyReplacesTheOldRecordWithOneCoordinatePairPerVertex) {
    const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Coords {
        const char* id;
        const float* u;
        const float* v;
    };
    const Coords coords[] = {{"given", u, v}, {"none: all zero", nullptr, nullptr}};
    for (const Kind& k : kKinds) {
        for (const Coords& c : coords) {
            SCOPED_TRACE(std::string(k.id) + ", coordinates " + c.id);
            ZIZpoly poly{};
            poly.vertexcount = 4;
            // The polygon holds the old record, and apply deletes it. The test keeps no pointer of
            // its own to it.
            poly.texture = k.make(&image);
            // The last two arguments are the shaded and transparent flags, as the checks on the
            // new record show.
            ASSERT_TRUE(_ZIZtexseam_apply(&poly, &other, c.u, c.v, 1, 0));
            // The old record went with its reference; the new one holds one.
            EXPECT_EQ(image.refcount, 0);
            EXPECT_EQ(other.refcount, 1);
            ZIZpolytex* t = poly.texture;
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->image, &other);
            EXPECT_EQ(t->resolved, 1);
            EXPECT_EQ(t->shaded, 1);
            EXPECT_EQ(t->transparent, 0);
            EXPECT_EQ(t->scale, 1.0f);
            EXPECT_STREQ(t->name, "");
            // Three of the kinds' counts are 0 or 3, so 4 can only come from the polygon's
            // vertexcount. The check is fatal because the loop indexes up to it.
            ASSERT_EQ(t->count, 4);
            for (int i = 0; i < 4; i++) {
                EXPECT_EQ(t->u[i], c.u != nullptr ? u[i] : 0.0f);
                EXPECT_EQ(t->v[i], c.v != nullptr ? v[i] : 0.0f);
            }
            // The polygon is on the stack and does not free its texture, so the record is deleted
            // by hand to bring the count back to 0.
            _ZIZtexseam_delete(poly.texture);
            EXPECT_EQ(other.refcount, 0);
        }
    }
}

TEST_F(TexSeam, ApplyWithoutAnImageOrAPolygonChangesNothing) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.id);
        ZIZpoly poly{};
        poly.vertexcount = 3;
        ZIZpolytex* old = k.make(&image);
        poly.texture = old;
        const int held = image.refcount;
        EXPECT_FALSE(_ZIZtexseam_apply(&poly, nullptr, nullptr, nullptr, 0, 0));
        EXPECT_EQ(poly.texture, old);
        EXPECT_EQ(image.refcount, held);
        // The image is valid here, so the zero count below shows that no reference is taken when
        // the polygon is null.
        EXPECT_FALSE(_ZIZtexseam_apply(nullptr, &other, nullptr, nullptr, 0, 0));
        EXPECT_EQ(other.refcount, 0);
        _ZIZtexseam_delete(old);
        EXPECT_EQ(image.refcount, 0);
    }
}

TEST_F(TexSeam, DeleteDropsTheReferenceButNeverTheImage) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.id);
        // Set anew for each kind. A resolved record raises it to 6 and its deletion returns it to
        // 5; the unresolved one leaves it at 5 throughout.
        image.refcount = 5; // others still hold it
        ZIZpolytex* t = k.make(&image);
        _ZIZtexseam_delete(t);
        EXPECT_EQ(image.refcount, 5);
    }
}

} // namespace
