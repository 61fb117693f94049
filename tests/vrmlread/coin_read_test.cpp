// Every exported file of the golden set, read back by an independent VRML
// 1.0 reader (Coin): it must parse, and hold the cameras, lights, shapes,
// coordinates and faces the writer put in.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoWWWAnchor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Counts {
    int cameras, lights, shapes, coordinates, faces, images;
    std::string anchor;  // the name of the last anchor read (its start, in the table)
};

struct Golden {
    const char* file;
    Counts counts;
};

int count_of(SoNode* root, SoType type) {
    SoSearchAction search;
    search.setType(type);
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    return search.getPaths().getLength();
}

template <typename F>
void each(SoNode* root, SoType type, F f) {
    SoSearchAction search;
    search.setType(type);
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(root);
    const SoPathList& paths = search.getPaths();
    for (int i = 0; i < paths.getLength(); ++i) f(paths[i]->getTail());
}

int faces_of(const SoMFInt32& index) {
    int n = 0;
    for (int i = 0; i < index.getNum(); ++i) n += index[i] == -1 ? 1 : 0;
    return n;
}

Counts read_counts(const std::string& path) {
    SoInput in;
    EXPECT_TRUE(in.openFile(path.c_str())) << path;
    SoSeparator* root = SoDB::readAll(&in);
    EXPECT_NE(root, nullptr) << path;
    Counts c{};
    if (root == nullptr) return c;
    root->ref();
    c.cameras = count_of(root, SoPerspectiveCamera::getClassTypeId());
    c.lights = count_of(root, SoLight::getClassTypeId());
    each(root, SoIndexedFaceSet::getClassTypeId(), [&](SoNode* n) {
        ++c.shapes;
        c.faces += faces_of(((SoIndexedFaceSet*)n)->coordIndex);
    });
    each(root, SoIndexedLineSet::getClassTypeId(), [&](SoNode* n) {
        ++c.shapes;
        c.faces += faces_of(((SoIndexedLineSet*)n)->coordIndex);
    });
    each(root, SoCoordinate3::getClassTypeId(), [&](SoNode* n) { c.coordinates += ((SoCoordinate3*)n)->point.getNum(); });
    each(root, SoTexture2::getClassTypeId(), [&](SoNode* n) {
        SbVec2s size;
        int components = 0;
        ((SoTexture2*)n)->image.getValue(size, components);
        if (size[0] > 0) ++c.images;
    });
    each(root, SoWWWAnchor::getClassTypeId(),
         [&](SoNode* n) { c.anchor = ((SoWWWAnchor*)n)->name.getValue().getString(); });
    root->unref();
    return c;
}

TEST(CoinReadsTheExport, EveryGoldenFileWithWhatWasWritten) {
    SoDB::init();
    const Golden goldens[] = {
        {"one_camera.wrl", {1, 0, 0, 0, 0, 0}},
        {"two_cameras.wrl", {2, 0, 0, 0, 0, 0}},
        {"lights.wrl", {0, 3, 0, 0, 0, 0}},
        {"one_colour.wrl", {0, 0, 1, 4, 2, 0}},
        {"two_colours.wrl", {0, 0, 1, 4, 2, 0}},
        {"wireframe.wrl", {0, 0, 1, 4, 2, 0}},
        // An anchor holding a quote and a backslash, escaped: the file
        // parses and the quotes come back (this reader keeps "\\" as two
        // backslashes, which is why the anchor window refuses them).
        {"anchored.wrl", {0, 0, 1, 4, 2, 0, "say \"hi\""}},
        // The untextured group (empty) and one per texture; the brick image
        // inline, the stone one unreadable and left out.
        {"inline_textures.wrl", {0, 0, 3, 5, 3, 1}},
        {"texture_files.wrl", {0, 0, 3, 5, 3, 0}},
        // Cameras and Objects whose names are no identifiers as they stand.
        {"odd_names.wrl", {2, 0, 9, 36, 18, 0}},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.file);
        const Counts c = read_counts(std::string(KEL_GOLDEN_DIR) + "/" + g.file);
        EXPECT_EQ(c.cameras, g.counts.cameras);
        EXPECT_EQ(c.lights, g.counts.lights);
        EXPECT_EQ(c.shapes, g.counts.shapes);
        EXPECT_EQ(c.coordinates, g.counts.coordinates);
        EXPECT_EQ(c.faces, g.counts.faces);
        EXPECT_EQ(c.images, g.counts.images);
        EXPECT_EQ(c.anchor.substr(0, g.counts.anchor.size()), g.counts.anchor);
    }
}

// Names the program takes ("9ab", "a{b}", "x#y", "q\"r", "a b") were written
// as identifiers: the file parses and every node comes back under the name
// written after DEF, in the order of the file.
TEST(CoinReadsTheExport, OddNamesComeBackAsTheIdentifiersWritten) {
    SoDB::init();
    const std::string path = std::string(KEL_GOLDEN_DIR) + "/odd_names.wrl";
    SoInput in;
    ASSERT_TRUE(in.openFile(path.c_str())) << path;
    SoSeparator* root = SoDB::readAll(&in);
    ASSERT_NE(root, nullptr);
    root->ref();
    std::vector<std::string> names;
    each(root, SoNode::getClassTypeId(), [&](SoNode* n) {
        if (n->getName().getLength() > 0) names.push_back(n->getName().getString());
    });
    root->unref();
    const std::vector<std::string> want{"Cameras", "_1st",  "Cameras_2", "Box", "q_r",  "x_y",
                                        "a_b_",    "_9ab", "a_b_2",     "a_b_3", "a_b", "Box_2"};
    EXPECT_EQ(names, want);
}

}  // namespace
