// Layout facts of the engine's public records that callers depend on: poses
// handed around as float[7], sensor fields written directly by device
// drivers, and path nodes handed to operations that take a pose.
#include <cstddef>

#include <gtest/gtest.h>

#include "ziz.h"

namespace {

TEST(Records, PoseIsSevenPackedFloats)
{
    EXPECT_EQ(sizeof(ZIZpose), 7 * sizeof(float));
    EXPECT_EQ(offsetof(ZIZpose, orientation), 3 * sizeof(float));
}

// A path node's position and orientation are handed as one pose, so they
// must sit together at the start of the record exactly like a ZIZpose.
TEST(Records, PathNodeStartsWithAPose)
{
    EXPECT_EQ(offsetof(ZIZpathnode, position), 0u);
    EXPECT_EQ(offsetof(ZIZpathnode, orientation), offsetof(ZIZpose, orientation));
}

// Drivers rely on the sensor's motion records coming first, in this order.
TEST(Records, SensorMotionRecordsLeadTheRecord)
{
    EXPECT_EQ(offsetof(ZIZsensor, translation), 0u);
    EXPECT_EQ(offsetof(ZIZsensor, rotation), 3 * sizeof(float));
    EXPECT_EQ(offsetof(ZIZsensor, lastposition), 7 * sizeof(float));
    EXPECT_EQ(offsetof(ZIZsensor, lastorientation), 10 * sizeof(float));
    EXPECT_EQ(offsetof(ZIZsensor, buttons), 14 * sizeof(float));
}

// ZIZuniverse_getorder hands out the stage count and the four stage numbers
// as one array of five 16-bit values starting at the count.
TEST(Records, StageCountAndOrderAreOneArray)
{
    EXPECT_EQ(offsetof(ZIZuniverse, stageorder), offsetof(ZIZuniverse, stagecount) + sizeof(s16));
    EXPECT_EQ(sizeof(ZIZuniverse::stageorder), 4 * sizeof(s16));
}

// Free words may carry a caller's pointer on a 64-bit build.
TEST(Records, FreeWordsHoldPointers)
{
    EXPECT_GE(sizeof(ZIZobject::userdata), sizeof(void*));
    EXPECT_GE(sizeof(ZIZsensor::driverdata), sizeof(void*));
    EXPECT_GE(sizeof(ZIZpath::userdata), sizeof(void*));
    EXPECT_GE(sizeof(ZIZlight::userdata), sizeof(void*));
    EXPECT_GE(sizeof(ZIZportal::userdata), sizeof(void*));
    EXPECT_GE(sizeof(ZIZsequence::userdata), sizeof(void*));
    EXPECT_GE(sizeof(ZIZgroup::reserved), sizeof(void*));
}

// The display-list builder indexes the class tables by a 7-bit class.
TEST(Records, ObjectKeepsEveryRenderClass)
{
    ZIZobject o{};
    EXPECT_GE(sizeof(o.classcounts) / sizeof(o.classcounts[0]), 128u);
    EXPECT_GE(sizeof(o.classtables) / sizeof(o.classtables[0]), 128u);
}

} // namespace
