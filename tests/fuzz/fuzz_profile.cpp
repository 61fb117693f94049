/* libFuzzer target: the settings-file lookup (our INI reader). The first
 * byte sets the caller's buffer size, the rest is the file. Every answer
 * stays inside a buffer of exactly that size and is terminated. */
#include "win32/system.h"

#include "fuzz_file.h"

#include <cstdlib>
#include <cstring>
#include <memory>

static void check_value(const char* section, const char* key, DWORD size, const char* path) {
    std::unique_ptr<char[]> buffer(new char[size]);
    DWORD n = GetPrivateProfileStringA(section, key, "fallback", buffer.get(), size, path);
    if (n >= size || std::memchr(buffer.get(), '\0', size) == nullptr) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const DWORD bufsize = 1 + data[0] % 160;
    const std::string path = fuzz_write("profile.ini", data + 1, size - 1);

    std::unique_ptr<char[]> list(new char[bufsize]);
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list.get(), bufsize, path.c_str());
    if (n >= bufsize) std::abort();
    // Every name is terminated and the list ends with one more terminator
    // (a list cut short ends its last name and the list in the last two).
    if (list[n] != '\0') std::abort();
    if (n > 0 && list[n - 1] != '\0' && list[n + 1] != '\0') std::abort();

    static const char* const sections[] = {"ziz", "ZIZ", "", "a"};
    static const char* const keys[] = {"bgcolor", "geometry", "", "a", "fov"};
    for (const char* s : sections)
        for (const char* k : keys)
            check_value(s, k, bufsize, path.c_str());
    check_value("ziz", nullptr, bufsize, path.c_str());
    return 0;
}
