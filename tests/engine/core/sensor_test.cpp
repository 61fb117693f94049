// Sensors: the mode table and the driver contract (which driver function
// runs when, a failing open releasing the port and the blocks), the
// accessors and their null values, the reference frame and its
// re-expression of the relative record (which must not compound when
// nobody rewrote the record), detaching on deletion, and the things that
// follow a sensor in the motion stage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "../report_capture.h"
#include "core/light.h"
#include "core/object.h"
#include "core/sensor.h"
#include "core/services.h"
#include "core/universe.h"
#include "devices/serial.h"
#include "ziz.h"

namespace {

// What the test driver saw, reset for every case.
struct DriverLog {
    int opens = 0, updates = 0, closes = 0;
    int openresult = 1;
    bool closesawblock = false; // the raw data block was still there at close
    bool allocate = false;      // open allocates both raw data blocks
};
DriverLog g_log;

int test_open(ZIZsensor* sensor) {
    g_log.opens++;
    if (g_log.allocate) {
        ZIZsensor_setrawdata(sensor, ZIZmalloc(16));
        sensor->rawdata2 = ZIZmalloc(16);
    }
    return g_log.openresult;
}
void test_update(ZIZsensor* sensor) {
    g_log.updates++;
    (void)sensor;
}
void test_close(ZIZsensor* sensor) {
    g_log.closes++;
    g_log.closesawblock = ZIZsensor_getrawdata(sensor) != nullptr;
}

// A driver that writes a fixed quarter turn about x every pass.
void turning_update(ZIZsensor* sensor) {
    const float t[3] = {1.0f, 0.0f, 0.0f};
    const float q[4] = {std::sin(-0.25f), 0.0f, 0.0f, std::cos(0.25f)};
    ZIZsensor_setrecord(sensor, t, q);
}

// A port record on /dev/null, as the serial layer would hand it over.
ZIZserialport* open_port(int* fd) {
    *fd = open("/dev/null", O_RDWR);
    ZIZserialport* port = (ZIZserialport*)_ZIZmem_alloc(sizeof(ZIZserialport));
    port->handle = (HANDLE)(std::intptr_t)*fd;
    return port;
}

bool fd_open(int fd) {
    errno = 0;
    return fcntl(fd, F_GETFD) != -1;
}

class SensorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log = DriverLog{};
        _ZIZuniverse_resetstate();
        _ZIZlight_resetslots();
        report_capture_stdout();
        ZIZuniverse_new(0, 0);
        report_captured_stdout();
        ASSERT_NE(_ZIZuniverse_get(), nullptr);
    }
    void TearDown() override {
        ZIZuniverse_delete();
        _ZIZuniverse_resetstate();
    }
    ZIZsensor* make(s16 mode) {
        return ZIZsensor_new(test_open, test_close, test_update, nullptr, 3, mode);
    }
};

TEST_F(SensorTest, ModeTableDecidesWhichDriverFunctionsRun) {
    const struct {
        s16 mode;
        s16 stored;
        int opens, updates, closes;
    } cases[] = {
        {0, 0, 1, 2, 1}, {1, 1, 1, 0, 1}, {2, 2, 0, 0, 0}, {7, 0, 1, 2, 1}, {-1, 0, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        g_log = DriverLog{};
        ZIZsensor* sensor = make(c.mode);
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->mode, c.stored);
        EXPECT_EQ(ZIZsensor_getunit(sensor), 3);
        EXPECT_EQ(ZIZuniverse_getsensors(), sensor) << "on the universe's list";
        ZIZuniverse_updatesensors();
        ZIZuniverse_updatesensors();
        ZIZsensor_delete(sensor);
        EXPECT_EQ(g_log.opens, c.opens);
        EXPECT_EQ(g_log.updates, c.updates);
        EXPECT_EQ(g_log.closes, c.closes);
        EXPECT_EQ(ZIZuniverse_getsensors(), nullptr);
    }
}

TEST_F(SensorTest, SensorsAreListedInCreationOrderAndReadEveryPass) {
    ZIZsensor* a = make(0);
    ZIZsensor* b = make(0);
    ZIZsensor* c = make(1);
    EXPECT_EQ(ZIZuniverse_getsensors(), a);
    EXPECT_EQ(ZIZsensor_next(a), b);
    EXPECT_EQ(ZIZsensor_next(b), c);
    EXPECT_EQ(ZIZsensor_next(c), nullptr);
    ZIZsensor_link(b); // already on the list: nothing
    EXPECT_EQ(ZIZsensor_next(c), nullptr);
    ZIZuniverse_go1();
    EXPECT_EQ(g_log.updates, 2) << "both polled sensors read once by the pass";
    ZIZsensor_delete(b);
    EXPECT_EQ(ZIZsensor_next(a), c);
}

TEST_F(SensorTest, AFailingOpenReleasesPortAndBlocksAndIsNotListed) {
    g_log.openresult = 0;
    g_log.allocate = true;
    int fd = -1;
    ZIZserialport* port = open_port(&fd);
    ASSERT_TRUE(fd_open(fd));
    EXPECT_EQ(ZIZsensor_new(test_open, test_close, test_update, port, 1, 0), nullptr);
    EXPECT_EQ(g_log.opens, 1);
    EXPECT_EQ(g_log.closes, 0) << "close is not called after a failed open";
    EXPECT_FALSE(fd_open(fd)) << "the port was not closed";
    EXPECT_EQ(ZIZuniverse_getsensors(), nullptr);
}

TEST_F(SensorTest, DeletionClosesTheDriverBeforeBlocksAndPortGo) {
    g_log.allocate = true;
    int fd = -1;
    ZIZserialport* port = open_port(&fd);
    ZIZsensor* sensor = ZIZsensor_new(test_open, test_close, test_update, port, 1, 0);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(ZIZsensor_getserial(sensor), port);
    EXPECT_TRUE(fd_open(fd));
    // Universe deletion deletes every sensor.
    ZIZuniverse_delete();
    EXPECT_EQ(g_log.closes, 1);
    EXPECT_TRUE(g_log.closesawblock);
    EXPECT_FALSE(fd_open(fd));
}

TEST_F(SensorTest, AccessorsStoreAndNullGivesNeutralValues) {
    ZIZsensor* s = make(2);
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(s), 1.0f);
    EXPECT_FLOAT_EQ(ZIZsensor_getangularrate(s), 0.087266f);
    ZIZsensor_setsensitivity(s, -1.0f);
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(s), 1.0f);
    ZIZsensor_setsensitivity(s, 0.0f);
    EXPECT_FLOAT_EQ(ZIZsensor_getsensitivity(s), 0.0f);
    ZIZsensor_setangularrate(s, -2.0f);
    EXPECT_FLOAT_EQ(ZIZsensor_getangularrate(s), -2.0f);
    ZIZsensor_setconstraints(s, 0x3f);
    EXPECT_EQ(ZIZsensor_getconstraints(s), 0x3f);
    ZIZsensor_setbuttons(s, 0x1234);
    EXPECT_EQ(ZIZsensor_getbuttons(s), 0x1234u);
    // The driver data word keeps a whole pointer on a 64-bit build.
    int marker = 0;
    ZIZsensor_setdriverdata(s, (uintptr_t)&marker);
    EXPECT_EQ((int*)ZIZsensor_getdriverdata(s), &marker);

    EXPECT_EQ(ZIZsensor_getunit(nullptr), -1);
    EXPECT_EQ(ZIZsensor_getconstraints(nullptr), 0);
    EXPECT_EQ(ZIZsensor_getbuttons(nullptr), 0u);
    EXPECT_EQ(ZIZsensor_getsensitivity(nullptr), 0.0f);
    EXPECT_EQ(ZIZsensor_getangularrate(nullptr), 0.0f);
    EXPECT_EQ(ZIZsensor_getrawdata(nullptr), nullptr);
    EXPECT_EQ(ZIZsensor_getdriverdata(nullptr), 0u);
    EXPECT_EQ(ZIZsensor_getserial(nullptr), nullptr);
    EXPECT_EQ(ZIZsensor_next(nullptr), nullptr);
    float t[3] = {5, 5, 5}, q[4] = {5, 5, 5, 5};
    ZIZsensor_gettranslation(nullptr, t);
    ZIZsensor_getrotation(nullptr, q);
    EXPECT_EQ(t[0] + t[1] + t[2], 0.0f);
    EXPECT_EQ(q[3], 1.0f);
    float p[3] = {7, 7, 7};
    ZIZsensor_getlastrecord(nullptr, p, q);
    EXPECT_EQ(p[0], 7.0f) << "untouched for null";
    ZIZsensor_update(nullptr);
    ZIZsensor_delete(nullptr);
}

// Heap bytes in use, as the C library counts them. NOTE: under the address
// sanitizer the blocks come from its own heap and this stays still; there
// its leak checker, run at the end of the test program, sees a lost block.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A driver that hands the sensor a new raw data block (the logitech driver
// does when it learns the device's variant) leaves the old one to the
// sensor, which frees it; the block it already holds, stored again, stays.
TEST_F(SensorTest, ReplacingTheRawDataBlockFreesTheOldOne) {
    ZIZsensor* s = make(2);
    auto* first = static_cast<unsigned char*>(ZIZmalloc(64));
    std::memset(first, 0x5A, 64);
    ZIZsensor_setrawdata(s, first);
    ZIZsensor_setrawdata(s, first);
    ASSERT_EQ(ZIZsensor_getrawdata(s), first);
    EXPECT_EQ(first[63], 0x5A) << "the block kept is not freed";

    const std::size_t block = 64 * 1024, blocks = 256;
    const std::size_t before = heap_in_use();
    for (std::size_t i = 0; i < blocks; i++)
        ZIZsensor_setrawdata(s, ZIZmalloc(block));
    ZIZsensor_setrawdata(s, nullptr);
    EXPECT_EQ(ZIZsensor_getrawdata(s), nullptr);
    const std::size_t after = heap_in_use();
    EXPECT_LT(after > before ? after - before : 0, block) << "replaced blocks were kept";
    ZIZsensor_delete(s);
}

TEST_F(SensorTest, SetRecordRefusesAnInvalidQuaternionAndKeepsTheOldRecord) {
    ZIZsensor* s = make(2);
    const float t[3] = {1, 2, 3}, q[4] = {0, 0.6f, 0, 0.8f};
    ZIZsensor_setrecord(s, t, q);
    const float t2[3] = {9, 9, 9}, bad[4] = {0.001f, 0, 0, 0.003f};
    report_capture_stdout();
    ZIZsensor_setrecord(s, t2, bad);
    EXPECT_EQ(report_captured_stdout(),
              "ZIZ Warning: Invalid quaternion passed to ZIZsensor_setrecord.\n");
    float got[3], gq[4];
    ZIZsensor_gettranslation(s, got);
    ZIZsensor_getrotation(s, gq);
    EXPECT_EQ(got[2], 3.0f);
    EXPECT_EQ(gq[1], 0.6f);
}

TEST_F(SensorTest, DeltaIsTheChangeFromTheLastAbsoluteReading) {
    ZIZsensor* s = make(2);
    const float p0[3] = {1, 1, 1}, q0[4] = {0, 0, 0, 1};
    ZIZsensor_setlastrecord(s, p0, q0);
    const float p1[3] = {2, 3, 4};
    const float q1[4] = {0, std::sin(-0.3f), 0, std::cos(0.3f)};
    float t[3], r[4];
    ZIZsensor_getdelta(s, p1, q1, t, r);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], 2.0f);
    EXPECT_FLOAT_EQ(t[2], 3.0f);
    EXPECT_NEAR(r[1], q1[1], 1e-6f);
    EXPECT_NEAR(r[3], q1[3], 1e-6f);
    float lp[3], lq[4];
    ZIZsensor_getlastrecord(s, lp, lq);
    EXPECT_EQ(lp[0], 1.0f) << "the delta does not store the reading";
}

TEST_F(SensorTest, ReferenceFrameCases) {
    const struct {
        const char* id;
        float q[4];
        float after[4]; // the caller's array afterwards
        u8 flag;
        bool changed;
        bool warned;
    } cases[] = {
        {"length 2 on w: identity", {0, 0, 0, 2}, {0, 0, 0, 1}, 0, true, false},
        {"small but long enough", {0, 0, 0.05f, 0.05f}, {0, 0, 0.70710677f, 0.70710677f}, 1, true, false},
        {"too short: nothing, silently", {0.03f, 0.03f, 0.03f, 0.03f}, {0.03f, 0.03f, 0.03f, 0.03f}, 0,
         false, false},
        {"invalid: warned", {0.001f, 0, 0, 0.003f}, {0.001f, 0, 0, 0.003f}, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZsensor* s = make(2);
        const float before[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        std::memcpy(s->refquat, before, sizeof before);
        s->refflag = 7;
        float q[4];
        std::memcpy(q, c.q, sizeof q);
        report_capture_stdout();
        ZIZsensor_rotate(s, q);
        const std::string out = report_captured_stdout();
        EXPECT_EQ(!out.empty(), c.warned) << out;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(q[i], c.after[i], 1e-6f) << i;
        if (c.changed) {
            EXPECT_EQ(s->refflag, c.flag);
            for (int i = 0; i < 4; i++)
                EXPECT_NEAR(s->refquat[i], c.after[i], 1e-6f) << i;
        } else {
            EXPECT_EQ(s->refflag, 7);
            EXPECT_EQ(s->refquat[0], 0.5f);
        }
        ZIZsensor_delete(s);
    }
}

// A quarter turn about z as the reference frame: x motion becomes motion
// along the frame's axes, once per record written.
TEST_F(SensorTest, ReExpressionAppliesOncePerWrittenRecordNeverCompounding) {
    float ref[4] = {0, 0, std::sin(-0.7853982f), std::cos(0.7853982f)};
    struct {
        const char* id;
        s16 mode;
        ZIZsensor_updatefn update;
    } cases[] = {{"not polled, written once by the caller", 1, nullptr},
                 {"no device", 2, nullptr},
                 {"polled, driver writes no record", 0, test_update},
                 {"polled, driver writes every pass", 0, turning_update}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ZIZsensor* s = ZIZsensor_new(nullptr, nullptr, c.update, nullptr, 0, c.mode);
        float q[4];
        std::memcpy(q, ref, sizeof q);
        ZIZsensor_rotate(s, q);
        ASSERT_EQ(s->refflag, 1);
        turning_update(s); // what the caller (or driver) wrote
        ZIZsensor_update(s);
        float t1[3], r1[4];
        ZIZsensor_gettranslation(s, t1);
        ZIZsensor_getrotation(s, r1);
        EXPECT_NEAR(std::hypot(t1[0], t1[1]), 1.0f, 1e-5f);
        EXPECT_GT(std::fabs(t1[1]), 0.99f) << "x re-expressed in the turned frame";
        for (int pass = 0; pass < 5; pass++)
            ZIZsensor_update(s);
        float t2[3], r2[4];
        ZIZsensor_gettranslation(s, t2);
        ZIZsensor_getrotation(s, r2);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(t2[i], t1[i], 1e-6f) << "translation turned further, axis " << i;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(r2[i], r1[i], 1e-6f) << "rotation turned further, component " << i;
        ZIZsensor_delete(s);
    }
}

TEST_F(SensorTest, DeletionDetachesFromViewpointsObjectsAndLightsOnOrOff) {
    ZIZsensor* s = make(2);
    ZIZviewpoint* vp = ZIZuniverse_getviewpoint();
    ZIZviewpoint_addsensor(vp, s);
    ZIZobject* object = _ZIZobject_alloc();
    _ZIZobject_link(object);
    ASSERT_NE(object, nullptr);
    ZIZobject_addsensor(object, s, ZIZ_FRAME_WORLD);
    const float p[3] = {0, 0, 0};
    ZIZlight* on = ZIZlight_newpoint(p, 1.0f);
    ZIZlight* off = ZIZlight_newpoint(p, 1.0f);
    ASSERT_NE(off, nullptr);
    ZIZlight_attachsensor(on, s, 1);
    ZIZlight_attachsensor(off, s, 1);
    ZIZlight_off(off);
    ZIZsensor_delete(s);
    EXPECT_EQ(vp->sensors, nullptr);
    EXPECT_EQ(object->sensors, nullptr);
    EXPECT_EQ(on->sensors, nullptr);
    EXPECT_EQ(off->sensors, nullptr);
}

// The motion stage moves a light by its sensor's record every pass while
// the record stands.
TEST_F(SensorTest, ALightFollowsItsSensorInTheMotionStage) {
    ZIZsensor* s = make(1);
    const float p[3] = {0, 0, 0};
    float d[3] = {0, 0, 1};
    ZIZlight* light = ZIZlight_newspot(p, d, 1.0f, 0.0f, 0.5f);
    ASSERT_NE(light, nullptr);
    ZIZlight_attachsensor(light, s, ZIZ_FRAME_WORLD);
    const float t[3] = {0.5f, 0, 0};
    const float q[4] = {0, std::sin(-0.7853982f), 0, std::cos(0.7853982f)}; // quarter turn about y
    ZIZsensor_setrecord(s, t, q);
    ZIZuniverse_go1();
    ZIZuniverse_go1();
    float pos[3], dir[3];
    ZIZlight_getposition(light, pos);
    ZIZlight_getdirection(light, dir);
    EXPECT_NEAR(pos[0], 1.0f, 1e-5f);
    // Two quarter turns: the light shines the other way.
    EXPECT_NEAR(dir[2], -1.0f, 1e-5f);
    // No motion in the record: nothing moves.
    const float zero[3] = {0, 0, 0}, identity[4] = {0, 0, 0, 1};
    ZIZsensor_setrecord(s, zero, identity);
    ZIZuniverse_go1();
    ZIZlight_getposition(light, pos);
    EXPECT_NEAR(pos[0], 1.0f, 1e-5f);
}

} // namespace
