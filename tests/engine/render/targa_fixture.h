// Shared by the texture tests: Targa files built byte by byte, written into
// a scratch directory of the test program's own that is removed at exit.
#ifndef TESTS_ENGINE_RENDER_TARGA_FIXTURE_H
#define TESTS_ENGINE_RENDER_TARGA_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tgafix {

using Bytes = std::vector<unsigned char>;
using Texel = std::array<int, 4>;

// A Targa file: the 18-byte header, an image ID, a colour map and the data.
struct Tga {
    int type = 2;
    int width = 1, height = 1;
    int depth = 24;
    int descriptor = 0;
    int maptype = 0;
    int mapfirst = 0;
    int mapsize = 0;
    Bytes map;   // map entries as stored
    Bytes ident; // image ID
    Bytes data;  // pixel bytes
    Bytes bytes() const {
        const int entry = mapsize > 0 ? (mapsize + 7) / 8 : 1;
        const int maplength = (int)map.size() / entry;
        Bytes b = {(unsigned char)ident.size(),
                   (unsigned char)maptype,
                   (unsigned char)type,
                   (unsigned char)(mapfirst & 0xff),
                   (unsigned char)(mapfirst >> 8),
                   (unsigned char)(maplength & 0xff),
                   (unsigned char)(maplength >> 8),
                   (unsigned char)mapsize,
                   0,
                   0,
                   0,
                   0,
                   (unsigned char)(width & 0xff),
                   (unsigned char)(width >> 8),
                   (unsigned char)(height & 0xff),
                   (unsigned char)(height >> 8),
                   (unsigned char)depth,
                   (unsigned char)descriptor};
        for (const Bytes* part : {&ident, &map, &data})
            b.insert(b.end(), part->begin(), part->end());
        return b;
    }
};

// 24-bit pixel bytes (blue, green, red) of a texel.
inline void put24(Bytes& b, const Texel& t) {
    b.push_back((unsigned char)t[2]);
    b.push_back((unsigned char)t[1]);
    b.push_back((unsigned char)t[0]);
}

// The scratch directory, made once and removed with its files at exit.
inline const std::string& scratch() {
    static const std::string* dir = [] {
        std::string pattern = ::testing::TempDir() + "kel_tex_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        if (made == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch()); });
        return new std::string(made);
    }();
    return *dir;
}

// Writes bytes as scratch()/name (a sub-directory is made when the name has
// one) and returns the path.
inline std::string write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = std::filesystem::path(scratch()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return path.string();
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    return path.string();
}

// A size x size true-colour image in four quadrants, bottom row first:
// bottom left red, bottom right green, top left blue, top right white.
inline Tga quadrants(int size) {
    Tga t;
    t.width = t.height = size;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const bool right = x >= size / 2, top = y >= size / 2;
            const Texel c = !top ? (right ? Texel{0, 255, 0, 255} : Texel{255, 0, 0, 255})
                                 : (right ? Texel{255, 255, 255, 255} : Texel{0, 0, 255, 255});
            put24(t.data, c);
        }
    return t;
}

} // namespace tgafix

#endif
