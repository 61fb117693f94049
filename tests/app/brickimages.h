/* The image directory of the tests that texture polygons: a scratch
 * directory holding brick.tga, a 16 by 16 uncompressed 24-bit Targa image,
 * made the engine's image directory (ZIZIMAGES) until restore(), which
 * brings the old setting back and removes the directory. */
#ifndef TESTS_APP_BRICKIMAGES_H
#define TESTS_APP_BRICKIMAGES_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class BrickImages {
  public:
    /* Makes the directory, named prefix and the process id, afresh; its path. */
    std::filesystem::path make(const std::string& prefix) {
        dir_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 16;
        tga[14] = 16;
        tga[16] = 24;
        for (int i = 0; i < 16 * 16; ++i) tga += std::string{char(i), char(255 - i), char(i * 7)};
        std::ofstream(dir_ / "brick.tga", std::ios::binary) << tga;
        const char* images = std::getenv("ZIZIMAGES");
        had_images_ = images != nullptr;
        if (had_images_) saved_images_ = images;
        setenv("ZIZIMAGES", dir_.c_str(), 1);
        made_ = true;
        return dir_;
    }
    void restore() {
        if (!made_) return;
        made_ = false;
        if (had_images_)
            setenv("ZIZIMAGES", saved_images_.c_str(), 1);
        else
            unsetenv("ZIZIMAGES");
        std::filesystem::remove_all(dir_);
    }
    ~BrickImages() { restore(); }

  private:
    std::filesystem::path dir_;
    bool made_ = false;
    bool had_images_ = false;
    std::string saved_images_;
};

#endif
