/* win32/system.cpp: files and system services of the Win32 subset, over
 * POSIX. Provides GetPrivateProfileStringA, FindFirstFileA, FindNextFileA,
 * FindClose, CloseHandle, GetModuleFileNameA, Sleep, the regular-file open,
 * the save routine, and the engine clock w32_clock with its test hooks. See
 * system.h for the meanings kept.
 *
 * Every file the program writes goes through w32_save_open and
 * w32_save_close: the bytes go to a temporary file beside the real one,
 * which replaces it only once they are all written, flushed and synced. So
 * a save that fails part way (a full disk) leaves the old file byte for
 * byte, and a name that stands for no regular file is refused before
 * anything opens it.
 */
#include "win32/system.h"

#include "win32/comm.h" // w32_comm_forget

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* A search in progress: every matching name, read and sorted at the start,
 * so later changes of the directory do not disturb the walk. */
struct FindSearch {
    std::vector<std::string> names; /* matches in byte order */
    std::size_t next;               /* index of the next name to hand out */
};

/* The layer's clock state and the test hooks. Process-wide: there is one
 * clock per process; w32_set_time_hooks(null, null) restores the real ones. */
static struct {
    bool started;                 /* epoch taken */
    struct timespec epoch;        /* monotonic time of the first reading */
    std::int64_t (*test_clock)(); /* replaces the clock while set */
    void (*test_sleep)(DWORD);    /* replaces the sleep while set */
} s_system = {false, {0, 0}, nullptr, nullptr};

/* The settings file held by w32_profile_hold: its path, whether it could be
 * read, and its text. */
static struct {
    bool held;
    std::string path;
    bool opened;
    std::string text;
} s_profile;

static void copy_cut(char* buffer, DWORD size, const char* text, std::size_t length);

/* ---- Reading files ------------------------------------------------------ */

std::FILE* w32_fopen_regular(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
        return nullptr;
    // Non-blocking, so that a FIFO does not hold the open until a writer
    // comes; the type is then checked on what was opened, not on the name.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}

/* ---- Saving files ------------------------------------------------------- */

/* The message of a save that cannot go on, naming the file as given. */
static std::string save_reason(const std::string& name, const std::string& why) {
    return "Can't save to '" + name + "': " + why;
}

/* Follows the symbolic links from *path, each relative one from its own
 * directory, to the last name that is not a link (which may not exist
 * yet). False when the links go on past W32_SAVE_MAX_LINKS. */
static bool resolve_links(std::string* path) {
    for (int hops = 0; hops <= W32_SAVE_MAX_LINKS; hops++) {
        struct stat st;
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::vector<char> link((std::size_t)PATH_MAX + 1);
        const ssize_t n = readlink(path->c_str(), link.data(), link.size() - 1);
        if (n <= 0) return true; // gone meanwhile: the name is taken as it is
        std::string next(link.data(), (std::size_t)n);
        const std::size_t slash = path->rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = path->substr(0, slash + 1) + next;
        *path = next;
    }
    return false;
}

bool w32_save_open(W32SaveFile* save, const char* name, std::string* why) {
    save->stream = nullptr;
    save->name = name != nullptr ? name : "";
    save->target = save->name;
    save->temp.clear();
    auto refuse = [&](const std::string& reason, int err) {
        if (why != nullptr) *why = save_reason(save->name, reason);
        errno = err;
        return false;
    };
    if (save->name.empty()) return refuse(std::strerror(ENOENT), ENOENT);
    if (!resolve_links(&save->target)) return refuse("too many symbolic links", ELOOP);
    // Only the name is looked at: a FIFO is never opened, so it cannot hold
    // the save until a reader comes.
    struct stat st;
    const bool exists = lstat(save->target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return refuse("it is not a regular file", EINVAL);
    std::string temp = save->target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return refuse(std::string("no temporary file can be made beside it (") + std::strerror(err) + ")",
                      err);
    }
    // The new file keeps the permissions of the one it replaces; a file not
    // there yet gets those any created file would get.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    save->stream = fdopen(fd, "wb");
    if (save->stream == nullptr) {
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        return refuse(std::strerror(err), err);
    }
    save->temp = temp;
    return true;
}

bool w32_save_close(W32SaveFile* save, bool written, std::string* why) {
    if (save->stream == nullptr) {
        if (why != nullptr) *why = save_reason(save->name, std::strerror(EBADF));
        errno = EBADF;
        return false;
    }
    // The first failure decides the reason. A write that failed earlier
    // left its error in the stream's flag and (as nothing has run since
    // but the caller's writes) in errno; a caller's failure of its own has
    // no system reason.
    int err = 0;
    if (std::ferror(save->stream)) err = errno != 0 ? errno : EIO;
    else if (!written) err = EIO;
    if (err == 0 && std::fflush(save->stream) != 0) err = errno;
    if (err == 0 && fsync(fileno(save->stream)) != 0) err = errno;
    if (std::fclose(save->stream) != 0 && err == 0) err = errno;
    save->stream = nullptr;
    if (err == 0 && std::rename(save->temp.c_str(), save->target.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(save->temp.c_str());
        if (why != nullptr) *why = save_reason(save->name, std::strerror(err));
        errno = err;
        return false;
    }
    return true;
}

/* ---- Settings-file lookup ----------------------------------------------- */

/* Drops blanks at both ends of [begin, end). */
static void trim(const char*& begin, const char*& end) {
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        begin++;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        end--;
}

/* Compares [begin, end) with a terminated name, ignoring case. */
static bool same_name(const char* begin, const char* end, const char* name) {
    std::size_t length = (std::size_t)(end - begin);
    if (std::strlen(name) != length) return false;
    for (std::size_t i = 0; i < length; i++)
        if (std::tolower((unsigned char)begin[i]) != std::tolower((unsigned char)name[i]))
            return false;
    return true;
}

/* Reads the whole file; false when it cannot be opened, is no regular
 * file or is larger than W32_PROFILE_MAX. A UTF-8 byte-order mark (as some
 * editors write) is dropped, or it would hide the first section's header. */
static bool read_file(const char* path, std::string& text) {
    std::FILE* file = w32_fopen_regular(path, "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (text.size() + got > W32_PROFILE_MAX) {
            std::fclose(file);
            text.clear();
            return false;
        }
        text.append(chunk, got);
    }
    std::fclose(file);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return true;
}

/* Calls line(begin, end) for every line of text, without its CR LF or LF. */
template <typename Fn> static void for_each_line(const std::string& text, Fn line) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', (std::size_t)(end - p)));
        const char* stop = eol != nullptr ? eol : end;
        if (!line(p, stop)) return;
        p = stop + 1;
    }
}

/* Whether [begin, end) is a "[name]" line; sets the name's range. */
static bool section_line(const char* begin, const char* end, const char*& name,
                         const char*& name_end) {
    trim(begin, end);
    if (begin == end || *begin != '[') return false;
    const char* close =
        static_cast<const char*>(std::memchr(begin, ']', (std::size_t)(end - begin)));
    if (close == nullptr) return false;
    name = begin + 1;
    name_end = close;
    trim(name, name_end);
    return true;
}

/* Every section name, each terminated, the list ended by one more. */
static DWORD list_sections(const std::string& text, LPSTR buffer, DWORD size) {
    std::string list;
    for_each_line(text, [&](const char* begin, const char* end) {
        const char* name;
        const char* name_end;
        if (section_line(begin, end, name, name_end)) {
            list.append(name, (std::size_t)(name_end - name));
            list.push_back('\0');
        }
        return true;
    });
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // Cut short: keep size - 2 characters and the two terminators.
    if (list.size() + 1 > size) {
        std::memcpy(buffer, list.data(), size - 2);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return (DWORD)list.size();
}

/* Finds key in section; sets the value's range (trimmed, quotes dropped). */
static bool find_value(const std::string& text, LPCSTR section, LPCSTR key, std::string& value) {
    bool inside = false;
    bool found = false;
    for_each_line(text, [&](const char* begin, const char* end) {
        const char* name;
        const char* name_end;
        if (section_line(begin, end, name, name_end)) {
            inside = same_name(name, name_end, section);
            return true;
        }
        trim(begin, end);
        if (!inside || begin == end || *begin == ';') return true;
        const char* equal =
            static_cast<const char*>(std::memchr(begin, '=', (std::size_t)(end - begin)));
        if (equal == nullptr) return true;
        const char* key_end = equal;
        const char* key_begin = begin;
        trim(key_begin, key_end);
        if (!same_name(key_begin, key_end, key)) return true;
        const char* v = equal + 1;
        const char* v_end = end;
        trim(v, v_end);
        if (v_end - v >= 2 && (*v == '"' || *v == '\'') && v_end[-1] == *v) {
            v++;
            v_end--;
        }
        value.assign(v, (std::size_t)(v_end - v));
        found = true;
        return false;
    });
    return found;
}

void w32_profile_hold(LPCSTR path) {
    s_profile.held = true;
    s_profile.path = path != nullptr ? path : "";
    s_profile.text.clear();
    s_profile.opened = !s_profile.path.empty() && read_file(path, s_profile.text);
}

void w32_profile_release() {
    s_profile.held = false;
    s_profile.path.clear();
    s_profile.opened = false;
    std::string().swap(s_profile.text);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer,
                               DWORD size, LPCSTR path) {
    if (buffer == nullptr || size == 0) return 0;
    std::string own;
    const bool held = s_profile.held && path != nullptr && s_profile.path == path;
    const bool opened =
        held ? s_profile.opened : path != nullptr && *path != '\0' && read_file(path, own);
    const std::string& text = held ? s_profile.text : own;
    if (section == nullptr) {
        if (!opened) {
            buffer[0] = '\0';
            if (size > 1) buffer[1] = '\0';
            return 0;
        }
        return list_sections(text, buffer, size);
    }
    std::string value;
    if (opened && key != nullptr && find_value(text, section, key, value)) {
        copy_cut(buffer, size, value.data(), value.size());
    } else {
        const char* d = fallback != nullptr ? fallback : "";
        copy_cut(buffer, size, d, std::strlen(d));
    }
    return (DWORD)std::strlen(buffer);
}

/* ---- Directory listing -------------------------------------------------- */

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (pattern == nullptr || data == nullptr) return INVALID_HANDLE_VALUE;
    // Split at the last '/' or '\': directory, then the wildcard component.
    const char* slash = std::strrchr(pattern, '/');
    const char* back = std::strrchr(pattern, '\\');
    const char* cut = slash == nullptr || (back != nullptr && back > slash) ? back : slash;
    std::string directory;
    const char* wildcard = pattern;
    if (cut != nullptr) {
        directory.assign(pattern, (std::size_t)(cut - pattern));
        wildcard = cut + 1;
        // Names written on Windows keep working: '\' separates directories.
        std::replace(directory.begin(), directory.end(), '\\', '/');
        if (directory.empty()) directory = "/";
    } else {
        directory = ".";
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return INVALID_HANDLE_VALUE;
    FindSearch* search = new FindSearch{{}, 0};
    while (struct dirent* entry = readdir(dir)) {
        if (std::strlen(entry->d_name) < MAX_PATH && w32_wildcard_match(wildcard, entry->d_name))
            search->names.push_back(entry->d_name);
    }
    closedir(dir);
    if (search->names.empty()) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->names.begin(), search->names.end());
    HANDLE handle = static_cast<HANDLE>(search);
    (void)FindNextFileA(handle, data);
    return handle;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || data == nullptr) return FALSE;
    FindSearch* search = static_cast<FindSearch*>(handle);
    if (search->next >= search->names.size()) return FALSE;
    const std::string& name = search->names[search->next++];
    copy_cut(data->cFileName, MAX_PATH, name.data(), name.size());
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<FindSearch*>(handle);
    return TRUE;
}

/* Case-ignoring match of '*' (any run) and '?' (one character). */
static bool match_here(const char* p, const char* n) {
    // Iterative with one backtrack point: linear in practice, never
    // exponential on patterns with many stars.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n != '\0') {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p != '\0' && std::tolower((unsigned char)*p) ==
                                                   std::tolower((unsigned char)*n))) {
            p++;
            n++;
        } else if (star != nullptr) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        p++;
    return *p == '\0';
}

/* As Windows matches: a pattern ending ".*" also matches the name without
 * any extension, so "*.*" lists every entry. */
bool w32_wildcard_match(const char* pattern, const char* name) {
    if (pattern == nullptr || name == nullptr) return false;
    if (match_here(pattern, name)) return true;
    std::size_t length = std::strlen(pattern);
    if (length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0 &&
        std::strchr(name, '.') == nullptr) {
        std::string stem(pattern, length - 2);
        return match_here(stem.c_str(), name);
    }
    return false;
}

/* ---- Handles ----------------------------------------------------------- */

BOOL CloseHandle(HANDLE handle) {
    std::intptr_t value = (std::intptr_t)handle;
    if (handle == INVALID_HANDLE_VALUE || value < 0 || value > INT_MAX) return FALSE;
    w32_comm_forget((int)value); // a serial port's time-outs go with it
    return close((int)value) == 0 ? TRUE : FALSE;
}

/* ---- Program and thread ------------------------------------------------- */

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module != nullptr || buffer == nullptr || size == 0) return 0;
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    copy_cut(buffer, size, path, (std::size_t)length);
    return (std::size_t)length >= size ? size : (DWORD)length;
}

void Sleep(DWORD milliseconds) {
    if (s_system.test_sleep != nullptr) {
        s_system.test_sleep(milliseconds);
        return;
    }
    struct timespec wait;
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
    // A signal ends nanosleep early; carry on with what remains.
    while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
    }
}

/* ---- Memory ------------------------------------------------------------- */

/* The figure GlobalMemoryStatusEx reports while a test holds one; 0: none. */
static std::uint64_t s_test_available;

/* The value in kB of the /proc/meminfo line that starts with key, or -1. */
static long long meminfo_kb(const char* key) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (f == nullptr) return -1;
    char line[256];
    long long value = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            value = std::strtoll(line + n + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return value;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
    const long page = sysconf(_SC_PAGESIZE);
    const long pages = sysconf(_SC_PHYS_PAGES);
    if (page <= 0 || pages <= 0) return FALSE;
    status->ullTotalPhys = (std::uint64_t)page * (std::uint64_t)pages;
    const long long available_kb = meminfo_kb("MemAvailable");
    if (available_kb >= 0) {
        status->ullAvailPhys = (std::uint64_t)available_kb * 1024u;
    } else {
        const long free_pages = sysconf(_SC_AVPHYS_PAGES);
        status->ullAvailPhys = free_pages > 0 ? (std::uint64_t)page * (std::uint64_t)free_pages : 0;
    }
    if (s_test_available != 0) {
        status->ullAvailPhys = s_test_available;
        if (status->ullTotalPhys < s_test_available) status->ullTotalPhys = s_test_available;
    }
    return TRUE;
}

/* ---- Pages mapped by themselves ------------------------------------------ */

void* w32_map_pages(std::size_t bytes) {
    // A mapping larger by one unit, the parts outside the aligned middle
    // given back: mmap promises only the page size's boundary.
    const std::size_t mapped = bytes + W32_MAP_UNIT;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + W32_MAP_UNIT - 1) & ~static_cast<std::uintptr_t>(W32_MAP_UNIT - 1);
    if (aligned > start) munmap(map, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    (void)madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void w32_unmap_pages(void* start, std::size_t bytes) {
    if (start != nullptr) munmap(start, bytes);
}

void w32_set_available_memory(std::uint64_t bytes) {
    s_test_available = bytes;
}

/* ---- Engine clock ------------------------------------------------------- */

std::int64_t w32_clock() {
    if (s_system.test_clock != nullptr) return s_system.test_clock();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!s_system.started) {
        s_system.epoch = now;
        s_system.started = true;
    }
    std::int64_t nanoseconds = (std::int64_t)(now.tv_sec - s_system.epoch.tv_sec) * 1000000000 +
                               (now.tv_nsec - s_system.epoch.tv_nsec);
    return nanoseconds / 1000000;
}

void w32_set_time_hooks(std::int64_t (*clock)(), void (*sleep)(DWORD milliseconds)) {
    s_system.test_clock = clock;
    s_system.test_sleep = sleep;
}

/* ---- Helpers ------------------------------------------------------------ */

/* Copies at most size - 1 characters of text and a terminator. */
static void copy_cut(char* buffer, DWORD size, const char* text, std::size_t length) {
    if (size == 0) return;
    std::size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}
