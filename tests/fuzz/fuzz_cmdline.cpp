/* libFuzzer target: the command-line split and the option parse. The input
 * is the command line as the program receives it; it is split into words
 * as at start-up and the words go through the option parser. The argument
 * vector stays within its words and ends with a null. */
#include "core/settings.h"
#include "core/startup.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> line(new char[size + 1]);
    if (size > 0) std::memcpy(line.get(), data, size);
    line[size] = '\0';
    const int words = _ZIZcmdline_count(line.get());
    if (words < 0 || (std::size_t)words > size) std::abort();
    std::vector<char*> argv((std::size_t)words + 2, nullptr);
    static char program[] = "ziz";
    argv[0] = program;
    _ZIZcmdline_split(argv.data(), line.get());
    for (int i = 1; i <= words; i++)
        if (argv[(std::size_t)i] == nullptr || std::strlen(argv[(std::size_t)i]) == 0)
            std::abort();
    int argc = words + 1;
    (void)ZIZargs_parse(&argc, argv.data());
    if (argc < 1 || argc > words + 1 || argv[(std::size_t)argc] != nullptr) std::abort();
    char value[ZIZ_RESVALUE_SIZE];
    (void)_ZIZargs_getresource("geometry", value, (int)sizeof value);
    if (std::memchr(value, '\0', sizeof value) == nullptr) std::abort();
    _ZIZsettings_reset();
    return 0;
}
