/* libFuzzer target: the directory listing and its wildcard match. The
 * input is a pattern, a zero byte and a name. The pair goes to the match;
 * the pattern also lists a small scratch directory, through the search
 * calls and through the engine's listing of a subdirectory it names. A
 * name without wildcards always matches itself; a listing gives names of
 * the directory only, each terminated. */
#include "core/services.h"
#include "fuzz_file.h"
#include "win32/system.h"
#include "ziz/services.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

static const std::string& listed_dir() {
    static const std::string dir = [] {
        static const std::uint8_t nothing[1] = {0};
        for (const char* name : {"a.txt", "B.TGA", "noext", "two.dots.nff", "x"})
            (void)fuzz_write(name, nothing, 0);
        return fuzz_dir();
    }();
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = listed_dir();
    const char* begin = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(begin, '\0', size));
    const std::string pattern(begin, zero != nullptr ? (std::size_t)(zero - begin) : size);
    const std::string name =
        zero != nullptr ? std::string(zero + 1, size - (std::size_t)(zero + 1 - begin)) : "";
    const std::string cname = name.c_str(); // up to its own first zero byte
    (void)w32_wildcard_match(pattern.c_str(), cname.c_str());
    if (cname.find_first_of("*?") == std::string::npos &&
        !w32_wildcard_match(cname.c_str(), cname.c_str()))
        std::abort();

    // Only the scratch directory is listed: a pattern naming another one
    // ("../*") would list whatever lies there.
    if (pattern.find_first_of("/\\") != std::string::npos) return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "/" + pattern).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        int n = 0;
        do {
            if (std::memchr(found.cFileName, '\0', sizeof found.cFileName) == nullptr) std::abort();
            if (++n > 64) std::abort(); // a handful of files, "." and ".."
        } while (FindNextFileA(search, &found));
        if (!FindClose(search)) std::abort();
    }
    if (pattern != "..") {
        ZIZdirlist* list = ZIZdir_open((dir + "/" + pattern).c_str());
        for (int n = 0; ZIZdir_next(list) != nullptr; n++)
            if (n > 64) std::abort();
        ZIZdir_close(list);
    }
    return 0;
}
