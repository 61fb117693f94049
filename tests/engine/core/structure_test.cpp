// The walls between the source folders: no file of a folder includes a
// header under a prefix it must never use. The application's floors stand
// in folders too: model < documents < ui < program (app/kelmora.h), and
// every include of an application header names its floor, so these rows
// see each one. A failure lists every offending include with its file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Wall {
    const char* folder;    // under the source root
    const char* forbidden; // start of an #include "..." or <...> name
};

const Wall kWalls[] = {
    {"engine/core", "render/"},  {"engine/core", "formats/"}, {"engine/core", "devices/"},
    {"engine/core", "xvt/"},     {"engine/core", "Q"},        {"engine/render", "formats/"},
    {"engine/render", "xvt/"},   {"engine/render", "Q"},      {"engine/include", "core/"},
    {"engine/include", "render/"}, {"engine/include", "Q"},
    {"engine/formats", "Q"},     {"engine/devices", "Q"},     {"engine/devices", "render/"},
    {"app", "core/"},            {"app", "render/"},          {"app", "win32/"},
    {"app", "Q"},                {"engine/formats", "xvt/"},  {"engine/devices", "xvt/"},
    {"engine/include", "xvt/"},  {"tests/engine", "xvt/"},
    // The core names nothing above it, not even through the public headers
    // of the floors above (ziz.h includes them all).
    {"engine/core", "run/"},     {"engine/core", "ziz.h"},    {"engine/core", "ziz/window.h"},
    {"engine/core", "ziz/render.h"}, {"engine/core", "ziz/texture.h"},
    {"engine/core", "ziz/model.h"},  {"engine/core", "ziz/devices.h"},
    // The conductor is on top: no floor below it reaches it.
    {"engine/render", "run/"},   {"engine/devices", "run/"},  {"engine/formats", "run/"},
    {"engine/include", "run/"},  {"engine/devices", "formats/"}, {"engine/render", "devices/"},
    {"engine/devices", "ziz/model.h"},
};

// The model readers parse into the mesh record and make nothing of the
// engine: the adopt step of the model-file module makes the objects. A
// reader names neither the object builder nor the renderer's texture
// module, nor a header that brings either in. (The OBJ reader hands its
// record to the adopt step and opens its libraries through the model-file
// module itself; the readers linked alone in their own test program reach
// nothing above the core at all.)
const char* const kMeshReaders[] = {
    "engine/formats/meshrecord.h", "engine/formats/nffread.h",  "engine/formats/nffread.cpp",
    "engine/formats/bnffread.h",   "engine/formats/bnffread.cpp", "engine/formats/obj.cpp",
    "engine/formats/3ds.cpp",      "engine/formats/slp.cpp",     "engine/formats/3dg1.cpp",
    "engine/formats/dxfbuild.h",   "engine/formats/dxfbuild.cpp", "engine/formats/dxfparse.h",
    "engine/formats/dxfparse.y",   "engine/formats/dxfscan.cpp", "engine/formats/dxfread.h",
    "engine/formats/dxfread.cpp",
};
const char* const kReaderForbidden[] = {
    "core/builder.h", "core/object.h", "core/poly.h",   "core/vertex.h",  "render/",
    "ziz.h",          "ziz/texture.h", "ziz/poly.h",    "ziz/object.h",   "ziz/vertex.h",
    "ziz/render.h",
};

// The application's floors: each includes only the floors below it.
const Wall kAppFloors[] = {
    {"app/model", "documents/"}, {"app/model", "ui/"},      {"app/model", "kelmora.h"},
    {"app/documents", "ui/"},    {"app/documents", "kelmora.h"},
    {"app/ui", "kelmora.h"},     {"app", "../"},
    {"app/model", "pace.h"},     {"app/documents", "pace.h"}, {"app/ui", "pace.h"},
    // The mesh tools stand on the model, below the interface: no toolkit,
    // no windows, and the model does not reach them.
    {"app/model", "mesh/"},      {"app/mesh", "documents/"},  {"app/mesh", "ui/"},
    {"app/mesh", "kelmora.h"},   {"app/mesh", "pace.h"},      {"app/mesh", "xvt/"},
};

// What an application include may name: its floors, the engine's public
// header and the toolkit; system headers come in angle brackets.
const char* const kAppIncludable[] = {"model/", "mesh/",  "documents/", "ui/",
                                      "kelmora.h", "pace.h", "ziz.h",      "xvt/"};

// Every include of a file naming something under the prefix.
std::string offending_includes(const fs::path& file, const std::string& prefix) {
    std::ifstream in(file);
    std::string line, found;
    while (std::getline(in, line)) {
        const auto hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
        const auto open = line.find_first_of("\"<", hash + 8);
        if (open == std::string::npos) continue;
        if (line.compare(open + 1, prefix.size(), prefix) == 0)
            found += file.string() + ": " + line + "\n";
    }
    return found;
}

// Every quoted include of a file naming none of the allowed prefixes.
std::string unlisted_includes(const fs::path& file) {
    std::ifstream in(file);
    std::string line, found;
    while (std::getline(in, line)) {
        const auto hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
        const auto open = line.find('"', hash + 8);
        if (open == std::string::npos) continue;
        bool listed = false;
        for (const char* allowed : kAppIncludable)
            if (line.compare(open + 1, std::strlen(allowed), allowed) == 0) listed = true;
        if (!listed) found += file.string() + ": " + line + "\n";
    }
    return found;
}

std::string scan(const fs::path& source_root, const std::string& folder,
                 const std::string& prefix) {
    std::string found;
    const fs::path root = source_root / folder;
    if (!fs::exists(root)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") found += offending_includes(entry.path(), prefix);
    }
    return found;
}

std::string scan(const std::string& folder, const std::string& prefix) {
    return scan(fs::path(KEL_SOURCE_DIR), folder, prefix);
}

// Every offending include of the application's floors under source_root.
std::string scan_app_floors(const fs::path& source_root) {
    std::string found;
    for (const Wall& wall : kAppFloors) found += scan(source_root, wall.folder, wall.forbidden);
    const fs::path app = source_root / "app";
    if (!fs::exists(app)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") found += unlisted_includes(entry.path());
    }
    return found;
}

}  // namespace

TEST(Structure, NoFolderIncludesAcrossItsWalls) {
    for (const Wall& wall : kWalls)
        EXPECT_EQ(scan(wall.folder, wall.forbidden), "")
            << wall.folder << " must not include " << wall.forbidden;
}

// A folder of planted files of this run alone: test runs of other builds on
// the same machine plant theirs at the same time.
fs::path planted_dir(const char* name) {
    return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
}

TEST(Structure, APlantedForbiddenIncludeIsFound) {
    const fs::path dir = planted_dir("kel_structure_test");
    fs::create_directories(dir);
    {
        std::ofstream(dir / "planted.cpp") << "#include \"core/x.h\"\n  #include <render/draw.h>\n"
                                              "#include \"ziz/windowrec.h\"\n";
        std::ofstream(dir / "core.cpp") << "#include \"ziz/object.h\"\n#include \"ziz/model.h\"\n"
                                           "#include \"ziz.h\"\n#include \"run/frame.h\"\n";
    }
    EXPECT_NE(offending_includes(dir / "planted.cpp", "render/"), "");
    EXPECT_NE(offending_includes(dir / "planted.cpp", "core/"), "");
    EXPECT_EQ(offending_includes(dir / "planted.cpp", "formats/"), "");
    // A public header of a floor above the core is found by its exact name;
    // the window record's own header is not taken for the windows' header.
    EXPECT_EQ(offending_includes(dir / "planted.cpp", "ziz/window.h"), "");
    EXPECT_NE(offending_includes(dir / "core.cpp", "ziz/model.h"), "");
    EXPECT_NE(offending_includes(dir / "core.cpp", "ziz.h"), "");
    EXPECT_NE(offending_includes(dir / "core.cpp", "run/"), "");
    EXPECT_EQ(offending_includes(dir / "core.cpp", "ziz/devices.h"), "");
    fs::remove_all(dir);
}

// Every forbidden include of a reader file.
std::string reader_includes(const fs::path& file) {
    std::string found;
    for (const char* forbidden : kReaderForbidden) found += offending_includes(file, forbidden);
    return found;
}

TEST(Structure, ModelReadersReachNeitherBuilderNorTextures) {
    for (const char* reader : kMeshReaders) {
        const fs::path file = fs::path(KEL_SOURCE_DIR) / reader;
        EXPECT_TRUE(fs::exists(file)) << reader << " is listed as a reader but is not there";
        EXPECT_EQ(reader_includes(file), "");
    }
}

TEST(Structure, AReaderIncludingTheBuilderOrTexturesIsFound) {
    const fs::path dir = planted_dir("kel_structure_readers");
    fs::create_directories(dir);
    std::ofstream(dir / "planted.cpp") << "#include \"formats/meshrecord.h\"\n#include \"core/builder.h\"\n"
                                          "#include <render/polytex.h>\n#include \"ziz.h\"\n#include \"core/tokenizer.h\"\n";
    const std::string found = reader_includes(dir / "planted.cpp");
    for (const char* bad : {"core/builder.h", "render/polytex.h", "\"ziz.h\""})
        EXPECT_NE(found.find(bad), std::string::npos) << bad << " not reported in:\n" << found;
    EXPECT_EQ(found.find("meshrecord.h"), std::string::npos) << found;
    EXPECT_EQ(found.find("tokenizer.h"), std::string::npos) << found;
    fs::remove_all(dir);
}

TEST(Structure, EachApplicationFloorIncludesOnlyTheFloorsBelow) {
    // Each offending include is printed with its file and line text.
    EXPECT_EQ(scan_app_floors(fs::path(KEL_SOURCE_DIR)), "");
}

TEST(Structure, AnApplicationIncludeRunningUpIsFound) {
    const fs::path root = planted_dir("kel_structure_floors");
    fs::remove_all(root);
    for (const char* d : {"app/model", "app/documents", "app/ui"}) fs::create_directories(root / d);
    {
        std::ofstream(root / "app/model/planted.cpp")
            << "#include \"model/entity.h\"\n#include \"ui/kelfuncs.h\"\n#include \"kelmora.h\"\n";
        std::ofstream(root / "app/documents/planted.h")
            << "#include \"model/entity.h\"\n  #include \"ui/tools.h\"\n";
        std::ofstream(root / "app/ui/planted.cpp")
            << "#include \"documents/project.h\"\n#include \"entity.h\"\n#include \"../kelmora.h\"\n";
        std::ofstream(root / "app/ui/fine.cpp")
            << "#include \"model/entity.h\"\n#include \"xvt/xvt.h\"\n#include <cstdio>\n";
    }
    const std::string found = scan_app_floors(root);
    for (const char* bad : {"planted.cpp: #include \"ui/kelfuncs.h\"", "planted.cpp: #include \"kelmora.h\"",
                            "planted.h:   #include \"ui/tools.h\"", "planted.cpp: #include \"entity.h\"",
                            "planted.cpp: #include \"../kelmora.h\""})
        EXPECT_NE(found.find(bad), std::string::npos) << bad << " not reported in:\n" << found;
    EXPECT_EQ(found.find("model/entity.h"), std::string::npos) << found;
    EXPECT_EQ(found.find("fine.cpp"), std::string::npos) << found;
    EXPECT_EQ(found.find("documents/project.h"), std::string::npos) << found;
    fs::remove_all(root);
}
