// A temporary model directory for the tests of what the engine loads from
// model files (sequence frames, 3D fonts, portal targets): ZIZMODELS names
// it for the case and is unset afterwards; the directory is removed with
// everything in it.
#ifndef TESTS_ENGINE_CORE_MODELPATHS_FIXTURE_H
#define TESTS_ENGINE_CORE_MODELPATHS_FIXTURE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class ModelDir {
  public:
    ModelDir() {
        char pattern[] = "/tmp/kel-modelsXXXXXX";
        if (mkdtemp(pattern) != nullptr) dir = pattern;
        setenv("ZIZMODELS", dir.c_str(), 1);
    }
    ~ModelDir() {
        unsetenv("ZIZMODELS");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ModelDir(const ModelDir&) = delete;
    ModelDir& operator=(const ModelDir&) = delete;
    // Writes dir/name (subdirectories made) and gives its path.
    std::string Put(const std::string& name, const std::string& bytes) const {
        std::string path = dir + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // NFF text of one triangle object of that name with its corner at x0.
    static std::string Triangle(const std::string& name, float x0 = 0.0f) {
        const std::string x = std::to_string(x0), x1 = std::to_string(x0 + 1.0f);
        return name + "\n3\n" + x + " 0 0\n" + x1 + " 0 0\n" + x + " 1 0\n1\n3 0 1 2 0xfff both\n";
    }
    static std::string Nff(const std::string& objects) { return "nff\nversion 2.1\n" + objects; }
    std::string dir;
};

#endif
