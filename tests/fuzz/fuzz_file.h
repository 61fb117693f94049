/* tests/fuzz/fuzz_file.h: the readers that take a path read the fuzz input
 * from one scratch file, rewritten in place for every input. */
#ifndef FUZZ_FUZZ_FILE_H
#define FUZZ_FUZZ_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

/* The scratch files written, removed with their directory at exit. */
inline std::set<std::string>& fuzz_files() {
    // Never destroyed: the exit handler below still needs it.
    static std::set<std::string>* files = new std::set<std::string>;
    return *files;
}

/* A private directory made once per process, holding the scratch files. */
inline const std::string& fuzz_dir() {
    static const std::string* dir = [] {
        char pattern[] = "/tmp/kelfuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        std::atexit([] {
            for (const std::string& f : fuzz_files())
                std::remove(f.c_str());
            rmdir(fuzz_dir().c_str());
        });
        return new std::string(made);
    }();
    return *dir;
}

/* Writes size bytes to fuzz_dir()/name and returns the path. */
inline std::string fuzz_write(const char* name, const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_dir() + "/" + name;
    fuzz_files().insert(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

#endif
