/* The keyboard buffer: the ring's edge cases, and a long random run compared
 * with a plain queue of at most 199 keys. */
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "render/keyboard.h"
#include "ziz/window.h"

namespace {

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override { _ZIZkeyboard_reset(); }
    void TearDown() override { _ZIZkeyboard_reset(); }
};

TEST_F(Keyboard, AFullRingDropsTheOldestKey) {
    ZIZkeyboard_open();
    for (int k = 1; k <= 200; k++)
        ZIZkeyboard_putkey((unsigned short)k);
    for (int k = 2; k <= 200; k++)
        ASSERT_EQ(ZIZkeyboard_getkey(), k);
    EXPECT_EQ(ZIZkeyboard_getkey(), 0);
}

TEST_F(Keyboard, LastKeyIsTheNewestAndEmptiesTheRing) {
    ZIZkeyboard_open();
    EXPECT_EQ(ZIZkeyboard_getlastkey(), 0);
    ZIZkeyboard_putkey('a');
    ZIZkeyboard_putkey('b');
    ZIZkeyboard_putkey('c');
    EXPECT_EQ(ZIZkeyboard_getlastkey(), 'c');
    EXPECT_EQ(ZIZkeyboard_getkey(), 0);
    EXPECT_EQ(ZIZkeyboard_getlastkey(), 0);
}

TEST_F(Keyboard, LastKeyAfterTheWriteIndexWrappedIsEntry199) {
    ZIZkeyboard_open();
    // 200 puts leave the write index at 0 again; the newest key sits in the
    // last entry of the ring.
    for (int k = 1; k <= 200; k++)
        ZIZkeyboard_putkey((unsigned short)(0x1000 + k));
    EXPECT_EQ(ZIZkeyboard_getlastkey(), 0x1000 + 200);
    EXPECT_EQ(ZIZkeyboard_getkey(), 0);
}

TEST_F(Keyboard, OpenDiscardsEarlierKeysAndCloseEmpties) {
    ZIZkeyboard_putkey('x');
    EXPECT_FALSE(_ZIZkeyboard_isopen());
    ZIZkeyboard_open();
    EXPECT_TRUE(_ZIZkeyboard_isopen());
    EXPECT_EQ(ZIZkeyboard_getkey(), 0);
    ZIZkeyboard_putkey('y');
    ZIZkeyboard_close();
    EXPECT_FALSE(_ZIZkeyboard_isopen());
    EXPECT_EQ(ZIZkeyboard_getkey(), 0);
    // Keys are kept while closed as well.
    ZIZkeyboard_putkey(ZIZ_KEY_F1);
    EXPECT_EQ(ZIZkeyboard_getkey(), ZIZ_KEY_F1);
}

TEST_F(Keyboard, KeyCodesAboveTheSignedRangeComeBackAsTheSameBits) {
    ZIZkeyboard_open();
    ZIZkeyboard_putkey(0xfffe);
    EXPECT_EQ((unsigned short)ZIZkeyboard_getkey(), 0xfffe);
}

/* A plain queue that holds at most 199 keys and drops its oldest beyond. */
struct Reference {
    std::deque<unsigned short> keys;
    void put(unsigned short k) {
        keys.push_back(k);
        if (keys.size() > 199) keys.pop_front();
    }
    short get() {
        if (keys.empty()) return 0;
        const short k = (short)keys.front();
        keys.pop_front();
        return k;
    }
    short last() {
        if (keys.empty()) return 0;
        const short k = (short)keys.back();
        keys.clear();
        return k;
    }
};

TEST_F(Keyboard, LongRandomRunMatchesAPlainQueue) {
    const unsigned seed = 20240517u;
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    Reference reference;
    ZIZkeyboard_open();
    for (int step = 0; step < 20000; step++) {
        const unsigned op = random() % 100;
        if (op < 70) {
            // Bursts make the ring fill and wrap now and then.
            const int burst = (int)(random() % 40) + 1;
            for (int i = 0; i < burst; i++) {
                const auto k = (unsigned short)(1 + random() % 0x7ffe);
                ZIZkeyboard_putkey(k);
                reference.put(k);
            }
        } else if (op < 97) {
            ASSERT_EQ(ZIZkeyboard_getkey(), reference.get()) << "step " << step;
        } else {
            ASSERT_EQ(ZIZkeyboard_getlastkey(), reference.last()) << "step " << step;
        }
    }
}

} // namespace
