// The walls between the source folders: no file of a folder includes a
// header under a prefix it must never use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    // The mesh tools stand below the interface: no toolkit, no windows.
    {"app/mesh", "xvt/"},        {"app/mesh", "ui/"},
};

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

std::string scan(const std::string& folder, const std::string& prefix) {
    std::string found;
    const fs::path root = fs::path(KEL_SOURCE_DIR) / folder;
    if (!fs::exists(root)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") found += offending_includes(entry.path(), prefix);
    }
    return found;
}

}  // namespace

TEST(Structure, NoFolderIncludesAcrossItsWalls) {
    for (const Wall& wall : kWalls)
        EXPECT_EQ(scan(wall.folder, wall.forbidden), "")
            << wall.folder << " must not include " << wall.forbidden;
}

TEST(Structure, APlantedForbiddenIncludeIsFound) {
    const fs::path dir = fs::temp_directory_path() / "kel_structure_test";
    fs::create_directories(dir);
    {
        std::ofstream(dir / "planted.cpp") << "#include \"core/x.h\"\n  #include <render/draw.h>\n";
    }
    EXPECT_NE(offending_includes(dir / "planted.cpp", "render/"), "");
    EXPECT_NE(offending_includes(dir / "planted.cpp", "core/"), "");
    EXPECT_EQ(offending_includes(dir / "planted.cpp", "formats/"), "");
    fs::remove_all(dir);
}
