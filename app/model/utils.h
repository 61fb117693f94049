/* app/model/utils.h: the application's named lists, its checked allocator, small
 * string and file helpers, diagnostics and the console percent meter.
 *
 * Every collection of the application (the entity list, hierarchies, mesh
 * work lists) is a `list`: a named doubly linked list of untyped data. Every
 * list is also linked into one registry of all lists, oldest first, so that a
 * debugging dump can name each one and count its nodes.
 *
 * All memory of the application comes from wzmalloc, which names the calling
 * module and line when it fails. Messages of this module go to standard
 * output as "Message: " and the text, whatever the Verbose option says.
 */
#ifndef APP_UTILS_H
#define APP_UTILS_H

#include <cstddef>
#include <cstdio>

/* Longest list name, terminating zero included. */
#define LIST_NAME_MAX 40

struct list_node {
    void* data;      /* the element; owned by the caller unless a removal frees it */
    list_node* next; /* following node, null at the end */
    list_node* prev; /* preceding node, null at the start */
};

struct list_block;

struct list {
    char name[LIST_NAME_MAX]; /* at most 39 characters */
    list_node* first;         /* null when empty */
    list_node* last;          /* null when empty */
    list* next_list;          /* next (newer) list of the registry */
    list* prev_list;          /* previous (older) list of the registry */
    /* The list's own node storage, touched by this module only: a list's
     * nodes lie side by side in its blocks, a removed node waits for the
     * list's next one, and the blocks go with the list. */
    list_node* spare;    /* removed nodes, linked through next */
    list_node* unused;   /* the newest block's first never-used node */
    list_node* end;      /* the end of the newest block's nodes */
    list_block* blocks;  /* newest first */
};

/* ---- Checked allocation ------------------------------------------------- */

/* size bytes from the heap (not cleared), or null: size 0 and a failed
 * allocation are reported with the caller's module and line. */
void* wzmalloc(std::size_t size, const char* module, int line);
/* The block (from wzmalloc or wzrealloc, or null for a new one) resized to
 * size bytes, its contents kept up to the smaller size; null when size is 0
 * or the allocation failed (reported like wzmalloc), the block then left
 * as it was. */
void* wzrealloc(void* block, std::size_t size, const char* module, int line);
/* Returns a block (null allowed); always true. */
bool wzfree(void* block);

/* ---- Lists -------------------------------------------------------------- */

/* A new empty list named name, registered last; null for a name of 40
 * characters or more. */
list* list_create(const char* name);
/* Removes every node (freeing the data with free_data), unregisters and
 * frees the list. */
bool list_destroy(list* l, bool free_data);
list_node* list_append(list* l, void* data);
/* A new node in front of node, which must be a node of l. */
list_node* list_insert_before(list* l, void* data, list_node* node);
bool list_set_data(list* l, list_node* node, void* data);
/* Unlinks and frees node (and its data with free_data); an empty list gives
 * true and changes nothing. */
bool list_remove(list* l, list_node* node, bool free_data);
bool list_remove_all(list* l, bool free_data);
list_node* list_first(list* l);
list_node* list_last(list* l);
list_node* list_next(list* l, list_node* node);
list_node* list_prev(list* l, list_node* node);
void* list_data(list* l, list_node* node);
int list_count(list* l);
list_node* list_find(list* l, void* data);
void list_debug_dump();
/* The oldest registered list, null when none (for tests and the dump). */
list* list_registry_first();

/* ---- Strings ------------------------------------------------------------ */

/* word occurs in text; the empty word always does. */
bool str_contains(const char* text, const char* word);
/* A-Z to a-z in place; other bytes stay. */
void str_to_lower(char* text);
/* Copies src into dst of size bytes, cut to fit, always terminated; false
 * when it had to cut. */
bool str_copy(char* dst, std::size_t size, const char* src);
/* dst = a + sep + b when it fits in size bytes (terminator included);
 * false, leaving dst empty, when it does not. sep may be null. */
bool str_join(char* dst, std::size_t size, const char* a, const char* sep, const char* b);

/* Opens path for reading ("rb") only when it is a regular file; null
 * otherwise, *is_dir (when given) telling whether it is a directory. A FIFO
 * would hold the open, or the first read, until a writer came and a device
 * such as /dev/zero never ends: both are refused as a missing file is. */
std::FILE* file_open_regular(const char* path, bool* is_dir = nullptr);

/* Whether a and b name one file, however they are written: a relative
 * name against the working directory, "." and "..", '\' as '/', and
 * symbolic links followed. Two existing files are one when they share
 * device and inode; otherwise (a file not yet written) when both names
 * resolve to the same absolute path. An empty name names no file. */
bool file_same(const char* a, const char* b);

/* ---- Diagnostics -------------------------------------------------------- */

/* Options > Verbose: while on, app_info prints. Off at start-up. */
unsigned char app_verbose();
void app_set_verbose(unsigned char on);
/* "Message: " and the text on standard output, always. */
void app_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/* "info: " and the text, only while the Verbose option is on. */
void app_info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/* An internal error: the error dialog "Error: in File '%s' at Line %d\n"
 * with the module and line, then the message in a second error dialog. */
void app_error_pair(const char* module, int line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
/* An internal warning: "Debug: in File '%s' at Line %d\n", then the
 * message, both as warning dialogs. */
void app_warning_pair(const char* module, int line, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

void memory_info_report();
/* Probes how much memory is left; warns and answers true when the probe
 * found less than last time. */
bool memory_low_check();
/* A console percent meter over total items; false (nothing printed) for a
 * total below 1. */
bool progress_percent_print(const char* label, int index, int total, int min_step);

#endif
