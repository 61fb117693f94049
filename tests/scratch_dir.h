// A directory of the test program's own under the temporary folder, for
// fixture files: made on first use, removed with everything in it when the
// program ends, so no run leaves files behind or meets another run's.
#ifndef TESTS_SCRATCH_DIR_H
#define TESTS_SCRATCH_DIR_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "kel-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory, without a trailing '/'; empty when it could not be made.
    const std::string& path() const { return path_; }

    // path()/name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes to path()/name and returns its path.
    std::string write(const std::string& name, const void* bytes, std::size_t size) const {
        const std::string at = file(name);
        std::ofstream(at, std::ios::binary).write((const char*)bytes, (std::streamsize)size);
        return at;
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, text.data(), text.size());
    }

    // The test program's one scratch directory.
    static const ScratchDir& shared() {
        static const ScratchDir dir;
        return dir;
    }

  private:
    std::string path_;
};

#endif
