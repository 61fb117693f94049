/* tests/fuzz/replay_main.cpp: a fuzz target as a plain program, built with
 * the regular compiler in the default build (replay_<name>). It runs the
 * target once on every file of the seed directories named on its command
 * line, as libFuzzer does with a corpus before it starts mutating, so a
 * target that stops compiling fails the build and one that crashes, aborts
 * or (under the sanitizers) misbehaves on a seed fails its test.
 *
 * Each input is handed over in a buffer of exactly its size, as libFuzzer
 * does, so a read past its end is a read past the allocation. A directory
 * that is missing, unreadable or holds no file fails the run: a test that
 * replays nothing would pass without testing anything.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
/* Optional in a target: set-up before the first input. */
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

/* The regular files of dir, sorted so every run replays them in one order;
 * empty when there are none or the directory cannot be read. */
std::vector<std::filesystem::path> seeds_of(const char* dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) files.clear();
    std::sort(files.begin(), files.end());
    return files;
}

/* Runs the target on one file; false when it cannot be read. */
bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    // Standard output may be taken by the target: progress goes to the
    // error stream, before the run, so a crash names its input.
    std::fprintf(stderr, "replay %s (%zu bytes)\n", file.c_str(), bytes.size());
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    (void)LLVMFuzzerTestOneInput(data.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) (void)LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_DIRECTORY...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; i++) {
        const std::vector<std::filesystem::path> files = seeds_of(argv[i]);
        if (files.empty()) {
            std::fprintf(stderr, "%s: no seed files in %s\n", argv[0], argv[i]);
            return 1;
        }
        for (const std::filesystem::path& file : files) {
            if (!replay(file)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
                return 1;
            }
            replayed++;
        }
    }
    std::fprintf(stderr, "%s: %zu inputs replayed\n", argv[0], replayed);
    return 0;
}
