/* core/pathfile.cpp: path files, the small text form of a path.
 *
 *   path record v.2
 *   <number of nodes>
 *   Posi  <x> <y> <z>           one pair of lines per node, first to last,
 *   Orie  <x> <y> <z> <w>       numbers written with "%f"
 *
 * Every line ends with a line feed; the reader also takes carriage return
 * and line feed, blank lines between lines, and any blanks between the
 * words. A node line may give fewer numbers than written (at least one):
 * the components it does not give keep the identity pose's values.
 *
 * A path file is outside input. What the reader promises for a bad file: it
 * never crashes, never loops beyond the file's end, and makes at most one
 * node more than the file holds whole node lines for; it returns a path only
 * when the header, the count and every node's two lines are whole (each
 * ended by its line feed, so a file cut short is never taken for a shorter
 * one), the numbers finite and the quaternions usable, and otherwise null with one
 * warning (or the system's error text when the file does not open). Bytes
 * after the last node are ignored.
 */
#include "core/pathfile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services.h"
#include "core/vecmath.h"
#include "ziz/path.h"
#include "ziz/services.h"
#include "win32/system.h" // w32_fopen_regular, w32_save_open

/* ---- Constants ---------------------------------------------------------- */

/* The header line and the length of it that is compared. */
#define PATHFILE_HEADER "path record v.2"
#define PATHFILE_HEADER_LENGTH 15

/* The first line is read into a buffer of this size (79 characters); the
 * rest of a longer line is skipped. */
#define PATHFILE_LINE 80

/* Longest node line read whole: four "%f" numbers of the float range
 * (47 characters each) and the keyword fit with room to spare. */
#define PATHFILE_NODE_LINE 512

/* Longest node count token read. */
#define PATHFILE_COUNT_TOKEN 32

/* ---- Helpers (prototypes) ----------------------------------------------- */

static void report_system_error(const char* file);
static bool read_header(std::FILE* stream);
static bool read_count(std::FILE* stream, s32* count);
static bool read_node_line(std::FILE* stream, const char* keyword, float* values, int n);
static bool all_finite(const float* values, int count);
static bool read_nodes(ZIZpath* path, std::FILE* stream, s32 count, const char* file);

/* ---- Writing ------------------------------------------------------------ */

/* Writes the file through the one save routine and stops the path. A name
 * of something that is no regular file is refused with its reason; a write
 * that fails is reported with the system's error text and gives 0, the old
 * file left as it was: a file cut short must not pass for a saved path. */
u8 ZIZpath_save(ZIZpath* path, const char* file) {
    if (path == nullptr || file == nullptr) return 0;
    W32SaveFile save;
    std::string why;
    if (!w32_save_open(&save, file, &why)) {
        // The system's own refusals keep their usual form.
        if (errno == EINVAL)
            _ZIZreport_error("%s\n", why.c_str());
        else
            report_system_error(file);
        return 0;
    }
    bool written = std::fprintf(save.stream, "%s\n%d\n", PATHFILE_HEADER, ZIZpath_numnodes(path)) > 0;
    for (ZIZpathnode* node = path->first; node != nullptr && written; node = node->next)
        written = _ZIZpathnode_write(node, save.stream) != 0;
    if (!w32_save_close(&save, written, nullptr)) {
        report_system_error(file);
        return 0;
    }
    path->state = ZIZ_PATH_STOPPED;
    return 1;
}

u8 _ZIZpathnode_write(ZIZpathnode* node, std::FILE* stream) {
    const float* p = node->position;
    const float* q = node->orientation;
    if (std::fprintf(stream, "Posi  %f %f %f\n", p[0], p[1], p[2]) < 0) return 0;
    if (std::fprintf(stream, "Orie  %f %f %f %f\n", q[0], q[1], q[2], q[3]) < 0) return 0;
    return std::ferror(stream) ? 0 : 1;
}

/* ---- Reading ------------------------------------------------------------ */

ZIZpath* ZIZpath_load(const char* file, ZIZobject* marker) {
    if (file == nullptr || marker == nullptr) return nullptr;
    ZIZpath* path = ZIZpath_new(marker);
    if (path == nullptr) return nullptr;
    std::FILE* stream = w32_fopen_regular(file, "r");
    if (stream == nullptr) {
        report_system_error(file);
        ZIZpath_delete(path);
        return nullptr;
    }
    const u8 ok = _ZIZpathfile_read(stream, file, path);
    std::fclose(stream);
    if (!ok) {
        ZIZpath_delete(path);
        return nullptr;
    }
    path->state = ZIZ_PATH_STOPPED;
    path->current = path->first;
    return path;
}

u8 _ZIZpathfile_read(std::FILE* stream, const char* file, ZIZpath* path) {
    s32 count = 0;
    if (!read_header(stream)) {
        ZIZreport_warning("File '%s' is not a path file\n", file);
        return 0;
    }
    if (!read_count(stream, &count)) {
        ZIZreport_warning("Path file '%s' has no valid node count\n", file);
        return 0;
    }
    return read_nodes(path, stream, count, file) ? 1 : 0;
}

_ZIZpathread _ZIZpathnode_read(ZIZpathnode* node, std::FILE* stream) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!read_node_line(stream, "Posi", p, 3) || !read_node_line(stream, "Orie", q, 4))
        return ZIZ_PATHREAD_BADLINE;
    if (!all_finite(p, 3) || !all_finite(q, 4)) return ZIZ_PATHREAD_NONFINITE;
    if (_ZIZquat_isinvalid(q)) return ZIZ_PATHREAD_BADQUAT;
    std::memcpy(node->position, p, sizeof p);
    std::memcpy(node->orientation, q, sizeof q);
    return ZIZ_PATHREAD_OK;
}

/* ---- Helpers ------------------------------------------------------------ */

/* The system's error text for the file, on standard error. */
static void report_system_error(const char* file) {
    _ZIZreport_error("%s: %s\n", file, std::strerror(errno != 0 ? errno : EIO));
}

/* The first line must begin with the header; the rest of it, however long,
 * is skipped. */
static bool read_header(std::FILE* stream) {
    char line[PATHFILE_LINE];
    if (std::fgets(line, sizeof line, stream) == nullptr) return false;
    if (std::strchr(line, '\n') == nullptr) {
        int c;
        while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        }
    }
    return std::strncmp(line, PATHFILE_HEADER, PATHFILE_HEADER_LENGTH) == 0;
}

/* The node count: one decimal token from 0 to INT_MAX, then any white
 * space. A count larger than the file can hold is caught by the node
 * reading, which stops at the first line that is not whole. */
static bool read_count(std::FILE* stream, s32* count) {
    char token[PATHFILE_COUNT_TOKEN];
    if (std::fscanf(stream, " %31s", token) != 1) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(token, &end, 10);
    if (end == token || *end != '\0' || errno != 0 || value < 0 || value > INT_MAX) return false;
    *count = (s32)value;
    (void)std::fscanf(stream, " ");
    return true;
}

/* One node line: the keyword, then 1 to n numbers on that line into the
 * first places of values (the others keep theirs), blanks, the line end,
 * then any blank lines. False for a missing keyword, no number, a word
 * that is no number, more than n numbers, or a line without its end. */
static bool read_node_line(std::FILE* stream, const char* keyword, float* values, int n) {
    char line[PATHFILE_NODE_LINE];
    if (std::fgets(line, sizeof line, stream) == nullptr) return false;
    std::size_t length = std::strlen(line);
    if (length == 0 || line[length - 1] != '\n') {
        int c; // too long, or cut off by the end of the file
        while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        }
        return false;
    }
    line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    const std::size_t klength = std::strlen(keyword);
    if (std::strncmp(line, keyword, klength) != 0) return false;
    const char* p = line + klength;
    float read[4];
    int got = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '\0') break;
        if (got == n) return false;
        char* end = nullptr;
        read[got] = std::strtof(p, &end);
        if (end == p || (*end != '\0' && *end != ' ' && *end != '\t')) return false;
        got++;
        p = end;
    }
    if (got == 0) return false;
    std::memcpy(values, read, (std::size_t)got * sizeof(float));
    (void)std::fscanf(stream, " ");
    return true;
}

static bool all_finite(const float* values, int count) {
    for (int i = 0; i < count; i++)
        if (!std::isfinite(values[i])) return false;
    return true;
}

/* Reads count nodes into the path, each made only once the previous one was
 * whole, and stops with a warning at the first that is not. */
static bool read_nodes(ZIZpath* path, std::FILE* stream, s32 count, const char* file) {
    for (s32 i = 0; i < count; i++) {
        ZIZpathnode* node = ZIZpathnode_new(nullptr);
        _ZIZpathread result = _ZIZpathnode_read(node, stream);
        if (result != ZIZ_PATHREAD_OK) {
            ZIZfree(node);
            if (result == ZIZ_PATHREAD_NONFINITE)
                ZIZreport_warning("Path file '%s': node %d has a number out of range\n", file, i + 1);
            else if (result == ZIZ_PATHREAD_BADQUAT)
                ZIZreport_warning("Path file '%s': node %d has an invalid quaternion\n", file, i + 1);
            else
                ZIZreport_warning("Path file '%s': node %d is not complete\n", file, i + 1);
            return false;
        }
        ZIZpath_appendnode(path, node);
    }
    return true;
}
