/* app/model/utils.cpp: named lists, the checked allocator, string helpers,
 * diagnostics and the console meters. */
#include "model/utils.h"


#include "xvt/xvt.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/* ---- Module state ------------------------------------------------------- */

static struct {
    list* first; /* oldest registered list */
    list* last;  /* newest registered list */
    long probe;  /* memory_low_check's probe size in bytes */
    int last_percent; /* progress_percent_print's last printed percentage */
    unsigned char verbose; /* Options > Verbose: "info: " lines are printed */
} UTILS = {nullptr, nullptr, 500000, 0, 0};

unsigned char app_verbose() { return UTILS.verbose; }
void app_set_verbose(unsigned char on) { UTILS.verbose = on; }

static void message2(const char* text) {
    std::fputs("Message: ", stdout);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

/* ---- Checked allocation ------------------------------------------------- */

void* wzmalloc(std::size_t size, const char* module, int line) {
    if (size == 0) {
        message2("invalid size passed to wzmalloc\n");
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block == nullptr) {
        std::printf("Message: malloc failed in File '%s' at Line %d\n", module, line);
        std::fflush(stdout);
    }
    return block;
}

void* wzrealloc(void* block, std::size_t size, const char* module, int line) {
    if (size == 0) {
        message2("invalid size passed to wzrealloc\n");
        return nullptr;
    }
    void* moved = std::realloc(block, size);
    if (moved == nullptr) {
        std::printf("Message: malloc failed in File '%s' at Line %d\n", module, line);
        std::fflush(stdout);
    }
    return moved;
}

bool wzfree(void* block) {
    std::free(block);
    return true;
}

/* The list module's own copy of the check, always naming this module. */
static void* list_alloc(std::size_t size, int line) {
    return wzmalloc(size, "utils", line);
}

/* ---- Lists -------------------------------------------------------------- */

/* Every list keeps its nodes in blocks of its own, each twice the last up
 * to a limit: the nodes of a list built in one go lie in the order of the
 * list, so walking a long list reads memory in order instead of waiting
 * for every node, and the list's end frees a few blocks instead of every
 * node. A removed node is used again by the same list's next node. Under
 * the address sanitizer every node is its own heap block, so that a use
 * of a removed node is caught. */
#if defined(__SANITIZE_ADDRESS__)
#define LIST_NODES_APART 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIST_NODES_APART 1
#endif
#endif
#ifndef LIST_NODES_APART
#define LIST_NODES_APART 0
#endif

/* Nodes of a list's first block, and of its largest: a block stays below
 * the C library's threshold for a mapping of its own. */
#define LIST_BLOCK_FIRST 8
#define LIST_BLOCK_MOST 4096

struct list_block {
    list_block* next; /* the older block */
    std::size_t count; /* its nodes */
    /* the nodes follow */
};

static list_node* block_nodes(list_block* b) {
    return (list_node*)(b + 1);
}

static list_node* node_take(list* l, int line) {
    if (LIST_NODES_APART) return (list_node*)list_alloc(sizeof(list_node), line);
    if (l->spare != nullptr) {
        list_node* n = l->spare;
        l->spare = n->next;
        return n;
    }
    if (l->unused == l->end) {
        const std::size_t count =
            l->blocks == nullptr ? LIST_BLOCK_FIRST
                                 : (l->blocks->count * 2 < LIST_BLOCK_MOST ? l->blocks->count * 2 : LIST_BLOCK_MOST);
        auto* b = (list_block*)list_alloc(sizeof(list_block) + count * sizeof(list_node), line);
        if (b == nullptr) return nullptr;
        b->next = l->blocks;
        b->count = count;
        l->blocks = b;
        l->unused = block_nodes(b);
        l->end = l->unused + count;
    }
    return l->unused++;
}

static void node_give_back(list* l, list_node* n) {
    if (LIST_NODES_APART) {
        wzfree(n);
        return;
    }
    n->next = l->spare;
    l->spare = n;
}

static void blocks_free(list* l) {
    for (list_block *b = l->blocks, *older; b != nullptr; b = older) {
        older = b->next;
        wzfree(b);
    }
    l->blocks = nullptr;
    l->spare = l->unused = l->end = nullptr;
}

list* list_create(const char* name) {
    if (name == nullptr || std::strlen(name) >= LIST_NAME_MAX) {
        message2("list name too long\n");
        return nullptr;
    }
    list* l = (list*)list_alloc(sizeof(list), __LINE__);
    if (l == nullptr) return nullptr;
    std::strcpy(l->name, name);
    l->first = l->last = nullptr;
    l->spare = l->unused = l->end = nullptr;
    l->blocks = nullptr;
    l->next_list = nullptr;
    l->prev_list = UTILS.last;
    if (UTILS.last != nullptr) UTILS.last->next_list = l;
    else UTILS.first = l;
    UTILS.last = l;
    return l;
}

bool list_destroy(list* l, bool free_data) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return false;
    }
    if (!list_remove_all(l, free_data) || l->first != nullptr) {
        message2("failed to free all nodes\n");
        return false;
    }
    if (l->prev_list != nullptr) l->prev_list->next_list = l->next_list;
    else UTILS.first = l->next_list;
    if (l->next_list != nullptr) l->next_list->prev_list = l->prev_list;
    else UTILS.last = l->prev_list;
    blocks_free(l);
    wzfree(l);
    return true;
}

list_node* list_append(list* l, void* data) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return nullptr;
    }
    list_node* n = node_take(l, __LINE__);
    if (n == nullptr) return nullptr;
    n->data = data;
    n->next = nullptr;
    n->prev = l->last;
    if (l->last != nullptr) l->last->next = n;
    else l->first = n;
    l->last = n;
    return n;
}

list_node* list_insert_before(list* l, void* data, list_node* node) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return nullptr;
    }
    if (node == nullptr) return nullptr;  // the caller's duty; refused rather than crash
    list_node* n = node_take(l, __LINE__);
    if (n == nullptr) return nullptr;
    n->data = data;
    n->next = node;
    n->prev = node->prev;
    if (node->prev != nullptr) node->prev->next = n;
    else l->first = n;
    node->prev = n;
    return n;
}

bool list_set_data(list* l, list_node* node, void* data) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return false;
    }
    if (node == nullptr) {
        message2("invlid node\n");
        return false;
    }
    node->data = data;
    return true;
}

bool list_remove(list* l, list_node* node, bool free_data) {
    if (node == nullptr) {
        message2("invlid node\n");
        return false;
    }
    if (l == nullptr) {
        message2("invlid handle\n");
        return false;
    }
    if (l->first == nullptr || l->last == nullptr) return true;
    if (node->prev != nullptr) node->prev->next = node->next;
    else l->first = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else l->last = node->prev;
    if (free_data) wzfree(node->data);
    node_give_back(l, node);
    return true;
}

bool list_remove_all(list* l, bool free_data) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return false;
    }
    while (l->first != nullptr)
        if (!list_remove(l, l->first, free_data)) return false;
    return true;
}

list_node* list_first(list* l) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return nullptr;
    }
    return l->first;
}

list_node* list_last(list* l) {
    if (l == nullptr) {
        message2("invalid handle\n");
        return nullptr;
    }
    return l->last;
}

/* The accessors' shared check of a list and one of its nodes. The
 * messages are the list module's own, spelling included. */
static bool list_node_args_ok(list* l, list_node* node) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return false;
    }
    if (node == nullptr) {
        message2("invlid node\n");
        return false;
    }
    return true;
}

list_node* list_next(list* l, list_node* node) {
    return list_node_args_ok(l, node) ? node->next : nullptr;
}

list_node* list_prev(list* l, list_node* node) {
    return list_node_args_ok(l, node) ? node->prev : nullptr;
}

void* list_data(list* l, list_node* node) {
    return list_node_args_ok(l, node) ? node->data : nullptr;
}

int list_count(list* l) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return 0;
    }
    int n = 0;
    for (list_node* p = l->first; p != nullptr; p = p->next) ++n;
    return n;
}

list_node* list_find(list* l, void* data) {
    if (l == nullptr) {
        message2("invlid handle\n");
        return nullptr;
    }
    for (list_node* p = l->first; p != nullptr; p = p->next)
        if (p->data == data) return p;
    return nullptr;
}

list* list_registry_first() {
    return UTILS.first;
}

void list_debug_dump() {
    std::fputs("\n\tLinked list debugging info, Compiled with TEST ", stdout);
    std::fputs("OFF\n\n", stdout);
    if (UTILS.first == nullptr) {
        std::fputs("\tthere are no lists currently defined\n", stdout);
    } else {
        int total = 0;
        for (list* l = UTILS.first; l != nullptr; l = l->next_list) {
            int n = list_count(l);
            std::printf("\tlist called '%s' ", l->name);
            std::printf("with '%d' nodes\n", n);
            total += n;
        }
        std::fputs("\n\ttotal nodes ", stdout);
        std::printf("remaining = %d\n", total);
    }
    std::fflush(stdout);
}

/* ---- Strings ------------------------------------------------------------ */

bool str_contains(const char* text, const char* word) {
    std::size_t lt = std::strlen(text), lw = std::strlen(word);
    if (lw > lt) return false;
    for (std::size_t i = 0; i + lw <= lt; ++i)
        if (std::strncmp(text + i, word, lw) == 0) return true;
    return false;
}

void str_to_lower(char* text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = (char)(*text - 'A' + 'a');
}

bool str_copy(char* dst, std::size_t size, const char* src) {
    if (size == 0) return false;
    std::size_t n = std::strlen(src);
    bool fits = n < size;
    if (!fits) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return fits;
}

bool str_join(char* dst, std::size_t size, const char* a, const char* sep, const char* b) {
    std::size_t la = std::strlen(a), ls = sep != nullptr ? std::strlen(sep) : 0, lb = std::strlen(b);
    if (size == 0) return false;
    if (la + ls + lb >= size) {
        dst[0] = '\0';
        return false;
    }
    std::string s = std::string(a) + (sep != nullptr ? sep : "") + b;
    std::memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

/* ---- Diagnostics -------------------------------------------------------- */

static std::string vformat(const char* fmt, va_list ap) {
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

void app_message(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    message2(s.c_str());
}

void app_info(const char* fmt, ...) {
    if (!app_verbose()) return;
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    std::fputs("info: ", stdout);
    std::fputs(s.c_str(), stdout);
    std::fflush(stdout);
}

void app_error_pair(const char* module, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    xvt_dlg_error("Error: in File '%s' at Line %d\n", module, line);
    xvt_dlg_error("%s", s.c_str());
}

void app_warning_pair(const char* module, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    xvt_dlg_warning("Debug: in File '%s' at Line %d\n", module, line);
    xvt_dlg_warning("%s", s.c_str());
}

void memory_info_report() {
    message2("Memory info is turned off\n\n");
}

bool memory_low_check() {
    long entry = UTILS.probe;
    while (UTILS.probe > 1000) {
        void* p = std::malloc((std::size_t)UTILS.probe);
        if (p == nullptr) {
            UTILS.probe /= 2;
            continue;
        }
        std::free(p);
        if (UTILS.probe < 500000) UTILS.probe *= 2;
        break;
    }
    if (UTILS.probe < entry) {
        xvt_dlg_warning("memory low < %ldk remaining\n", UTILS.probe * 2 / 1000);
        return true;
    }
    return false;
}

bool progress_percent_print(const char* label, int index, int total, int min_step) {
    // A total below 1 has no percentage: it would divide by zero.
    if (total < 1) return false;
    if (min_step < 1) min_step = 1;
    int step = 1000 / total;
    if (step < min_step) step = min_step;
    int count = index + 1;
    int percent = (int)((double)count / (double)total * 100.0);
    if (index == 0) {
        UTILS.last_percent = 0;
        std::printf("\t%s    ", label);
    }
    if (percent % step == 0 && percent != UTILS.last_percent) {
        std::printf("%c%c%c%.2d%%", 8, 8, 8, percent);
        UTILS.last_percent = percent;
    }
    std::fflush(stdout);
    return true;
}

/* ---- Files -------------------------------------------------------------- */

std::FILE* file_open_regular(const char* path, bool* is_dir) {
    if (is_dir != nullptr) *is_dir = false;
    // Non-blocking, so that a FIFO does not hold the open until a writer
    // comes; the type is then checked on what was opened, not on the name.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        if (is_dir != nullptr) *is_dir = known && S_ISDIR(st.st_mode);
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
}

/* name as an absolute path, each symbolic link on the way replaced by its
 * target and "." and ".." taken out, as far as the components exist; the
 * components that do not yet exist are kept as written. A link whose
 * target is missing is followed all the same: the name stands for that
 * target. */
static std::string file_resolved(const char* name) {
    std::string rest(name);
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (rest[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) rest = std::string(cwd) + "/" + rest;
    }
    // done: the resolved part, without a trailing '/' ("" is the root).
    std::string done;
    int links = 0;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        const std::string part = rest.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            done.erase(done.rfind('/') == std::string::npos ? 0 : done.rfind('/'));
            continue;
        }
        std::string next = done + "/" + part;
        struct stat st;
        // A loop of links stops being followed where the kernel would
        // give up too.
        if (links < 40 && lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
            if (n > 0) {
                target[n] = '\0';
                ++links;
                rest = std::string(target) + "/" + (i < rest.size() ? rest.substr(i) : "");
                i = 0;
                if (target[0] == '/') done.clear();
                continue;
            }
        }
        done = next;
    }
    return done.empty() ? "/" : done;
}

bool file_same(const char* a, const char* b) {
    if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') return false;
    const std::string ra = file_resolved(a), rb = file_resolved(b);
    struct stat sa, sb;
    if (stat(ra.c_str(), &sa) == 0 && stat(rb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ra == rb;
}
