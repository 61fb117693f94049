// bench/scratch.h: the private temporary directory a benchmark program
// writes its generated files into, made on first use and removed with
// everything in it at exit. Each benchmark program is one source file, so
// this header is included once per program.
#pragma once

#include <stdlib.h> // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string& scratch_dir() {
    static const std::string* dir = [] {
        char pattern[] = "/tmp/kel-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch_dir()); });
        return new std::string(pattern);
    }();
    return *dir;
}

} // namespace
