/* app/ui/vrml.cpp: the VRML 1.0 writers: cameras, lights, Objects and the
 * file that gathers their texts. */
#include "ui/vrml.h"

#include "mesh/meshprogress.h"
#include "mesh/zizext.h"
#include "model/light.h"
#include "model/object.h"
#include "model/view.h"
#include "model/utils.h"
#include "ui/tga.h"

#include "xvt/xvt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace {

int texture_format = VRML_TEX_INLINE;

/* ---- Text building -------------------------------------------------------- */

/* An entity's text, built in one heap block that becomes its vrml_text. An
 * Object's text can run to hundreds of megabytes: the block grows in place
 * where the heap can (a large block is moved by remapping its pages, not by
 * copying them) and is handed over as it is, so the text is neither copied
 * again nor written into fresh pages twice. When the block cannot grow the
 * text is given up: later pieces are only counted.
 *
 * A text made for a file instead goes to the file's stream as it is made,
 * through a block of a fixed size that is written out whenever it fills: a
 * large Object's text held whole would take its pages fresh from the system
 * at every export once the heap has given them back, which costs more than
 * making the text. Once a number that is not finite has been asked for,
 * nothing more is written: the caller abandons the file. */
class Text {
  public:
    Text() = default;
    explicit Text(std::FILE* sink) : sink_(sink) {
        if (sink_ == nullptr) return;
        block_ = (char*)wzrealloc(nullptr, kSinkBlock, "vrml", __LINE__);
        // Without a block every piece goes to the stream as it comes.
        capacity_ = block_ != nullptr ? kSinkBlock : 0;
    }
    ~Text() { wzfree(block_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    void append(const char* s, std::size_t n) {
        if (length_ + n >= capacity_) {
            if (sink_ != nullptr) {
                pass(s, n);
                return;
            }
            if (!room(length_ + n + 1)) {
                length_ += n;
                return;
            }
        }
        std::memcpy(block_ + length_, s, n);
        length_ += n;
    }
    Text& operator+=(const char* s) {
        append(s, std::strlen(s));
        return *this;
    }
    Text& operator+=(const std::string& s) {
        append(s.data(), s.size());
        return *this;
    }
    Text& operator+=(const Text& t) {
        if (t.failed_) failed_ = true;
        if (!t.finite_) finite_ = false;
        if (t.block_ != nullptr) append(t.block_, t.length_);
        else length_ += t.length_;
        return *this;
    }
    Text& operator+=(char c) {
        if (length_ + 1 >= capacity_) {
            append(&c, 1);
            return *this;
        }
        block_[length_++] = c;
        return *this;
    }

    /* Room for about bytes in all, made at once: a large object's text
     * grown by doubling would be copied into a new place at each step,
     * since the heap seldom has room after the block. A guess too small
     * only leaves the rest to the doubling; the unused tail of one too
     * large goes back at release() without its pages ever being touched. */
    void reserve(std::size_t bytes) {
        if (bytes > capacity_) room(bytes);
    }

    /* The length of the whole text, including what could not be kept or
     * has gone to the stream. */
    std::size_t size() const { return sent_ + length_; }

    /* A text made for a stream: what is still held goes to it. A write
     * that fails leaves its mark in the stream's error flag. */
    void finish() {
        if (sink_ != nullptr) drain();
    }

    /* A number that is not finite was asked for: no reader takes "inf" or
     * "nan", so the text must not reach a file. */
    void mark_not_finite() { finite_ = false; }
    bool finite() const { return finite_; }

    /* The text as a block of its own, ended by a zero, for the caller to
     * free with wzfree; null when it could not be kept whole. */
    char* release() {
        if (failed_ || !room(length_ + 1)) return nullptr;
        block_[length_] = '\0';
        // A block much larger than the text gives back its tail.
        if (capacity_ - length_ > 4096) {
            if (void* fitted = wzrealloc(block_, length_ + 1, "vrml", __LINE__)) block_ = (char*)fitted;
        }
        char* out = block_;
        block_ = nullptr;
        length_ = capacity_ = 0;
        return out;
    }

  private:
    /* The block a text made for a stream is written out from. */
    static constexpr std::size_t kSinkBlock = std::size_t(1) << 20;

    /* Bytes to the stream, unless the text can no longer be used or the
     * stream has already failed. */
    void write(const char* s, std::size_t n) {
        if (n != 0 && finite_ && !std::ferror(sink_)) (void)std::fwrite(s, 1, n, sink_);
        sent_ += n;
    }
    void drain() {
        write(block_, length_);
        length_ = 0;
    }
    /* A piece that does not fit the rest of the block: the block goes out,
     * and the piece with it when it would not fit an empty one either. */
    void pass(const char* s, std::size_t n) {
        drain();
        if (n >= capacity_) {
            write(s, n);
            return;
        }
        std::memcpy(block_, s, n);
        length_ = n;
    }

    /* Room for at least need bytes; false (and the text given up) when the
     * block cannot grow. */
    bool room(std::size_t need) {
        if (failed_) return false;
        if (need <= capacity_) return true;
        std::size_t grown = capacity_ < 256 ? 256 : capacity_ * 2;
        if (grown < need) grown = need;
        void* moved = wzrealloc(block_, grown, "vrml", __LINE__);
        if (moved == nullptr) {
            failed_ = true;
            wzfree(block_);
            block_ = nullptr;
            capacity_ = 0;
            return false;
        }
        block_ = (char*)moved;
        capacity_ = grown;
        return true;
    }

    std::FILE* sink_ = nullptr;
    char* block_ = nullptr;
    std::size_t length_ = 0;
    std::size_t sent_ = 0;
    std::size_t capacity_ = 0;
    bool failed_ = false;
    bool finite_ = true;
};

/* One line of a large node, built on the stack and added to the text in
 * one piece: a million polygons make millions of numbers, and adding each
 * piece to the text alone costs more than writing it. The buffer holds the
 * longest line of indices of the engine's polygons (256 corners and the
 * ending); a longer line goes to the text in parts, the same bytes in the
 * same order. */
class Line {
  public:
    explicit Line(Text& out) : out_(out) {}
    void append(const char* s, std::size_t n) {
        if (length_ + n > sizeof buf_) {
            spill();
            if (n > sizeof buf_) {
                out_.append(s, n);
                return;
            }
        }
        std::memcpy(buf_ + length_, s, n);
        length_ += n;
    }
    Line& operator+=(const char* s) {
        append(s, std::strlen(s));
        return *this;
    }
    Line& operator+=(char c) {
        if (length_ == sizeof buf_) spill();
        buf_[length_++] = c;
        return *this;
    }
    void mark_not_finite() { finite_ = false; }
    /* Adds the line to out and starts an empty one. */
    void flush(Text& out) {
        out.append(buf_, length_);
        if (!finite_) out.mark_not_finite();
        length_ = 0;
        finite_ = true;
    }

  private:
    /* What the line holds so far goes to the text, and the line goes on. */
    void spill() { flush(out_); }

    Text& out_;
    char buf_[4096];
    std::size_t length_ = 0;
    bool finite_ = true;
};

/* "%f" of a single-precision value, always with a '.' whatever the locale.
 * A value that is not finite (a co-ordinate of a huge object that overflowed
 * in the world transform) is not written; the text is marked instead. */
template <class Out>
void put_f(Out& out, float value) {
    if (!std::isfinite(value)) {
        out.mark_not_finite();
        return;
    }
    // A float times a million is exact in a double (24 bits of the float
    // and 14 of 15625, the odd part of a million), so rounding that product
    // to an integer, ties to even, gives the six decimals the general
    // conversion gives, at a fraction of its cost: a large Object writes
    // millions of them.
    const double scaled = (double)value * 1e6;
    if (std::fabs(scaled) < 1e18) {
        const auto units = (unsigned long long)std::fabs(std::nearbyint(scaled));
        char buf[32];
        char* end = buf + sizeof buf;
        char* at = end;
        unsigned long long whole = units / 1000000;
        unsigned frac = (unsigned)(units % 1000000);
        for (int i = 0; i < 6; ++i, frac /= 10) *--at = (char)('0' + frac % 10);
        *--at = '.';
        do {
            *--at = (char)('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (std::signbit(value)) *--at = '-';
        out.append(at, (std::size_t)(end - at));
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, (double)value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) {
        out += "0.000000";
        return;
    }
    out.append(buf, (std::size_t)(r.ptr - buf));
}

template <class Out>
void put_d(Out& out, long long value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, (std::size_t)(r.ptr - buf));
}

/* A line of three numbers "<lead>%f %f %f<tail>". */
template <class Out>
void put_f3(Out& out, const char* lead, const float v[3], const char* tail) {
    out += lead;
    put_f(out, v[0]);
    out += ' ';
    put_f(out, v[1]);
    out += ' ';
    put_f(out, v[2]);
    out += tail;
}

/* The entity's text becomes the built one; the previous text goes. A text
 * with a number that cannot be written is not kept: the answer is false. */
bool text_store(entity_rec* e, Text& text) {
    wzfree(e->vrml_text);
    e->vrml_text = nullptr;
    if (!text.finite()) return false;
    e->vrml_text = text.release();
    if (e->vrml_text == nullptr) app_info("memory could not be allocated\n");
    return true;
}

void turned(const float in[3], float out[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    vector_half_turn_x(out);
}

/* ---- Names -----------------------------------------------------------------
 * A name written after DEF must read back as one VRML 1.0 identifier, and a
 * name the designer may type need not be one ("9ab", "a{b}", "x#y"): a reader
 * would then refuse the whole file. An identifier holds no control character,
 * blank or byte beyond ASCII, none of ' " \ + , . { } # (nor ( ) |, at which
 * readers stop as well), and begins with a letter or '_'. A name that keeps
 * these rules is written as it is; any other has each character that breaks
 * them replaced by '_', and a '_' put before it when it would begin with
 * anything else (a digit). */
bool ident_char(unsigned char c) {
    return c > 0x20 && c < 0x7F && std::strchr("'\"\\+,.{}#()|", c) == nullptr;
}

bool ident_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool plain_name(const char* name) {
    if (!ident_start((unsigned char)name[0])) return false;
    for (const char* c = name; *c != '\0'; ++c)
        if (!ident_char((unsigned char)*c)) return false;
    return true;
}

std::string identifier(const char* name) {
    std::string id;
    for (const char* c = name; *c != '\0'; ++c) id += ident_char((unsigned char)*c) ? *c : '_';
    if (id.empty() || !ident_start((unsigned char)id[0])) id.insert(0, "_");
    return id;
}

/* The DEF names of one file, each an identifier and no two alike. Every
 * plain name of the file is claimed before any is handed out, so a changed
 * name never takes the place of a plain one, wherever each stands in the
 * file. A changed name, or a plain one already handed out (two entities of
 * one name), takes the first of "_2", "_3", ... after its identifier that
 * is free. */
class DefNames {
  public:
    /* A name the file writes itself (the camera switch). */
    void fixed(const std::string& name) {
        claimed_.insert(name);
        given_.insert(name);
    }
    void claim(const char* name) {
        if (plain_name(name)) claimed_.insert(name);
    }
    std::string give(const char* name) {
        std::string id = identifier(name);
        if (!plain_name(name) || given_.count(id) != 0) {
            const std::string base = id;
            for (int n = 2; given_.count(id) != 0 || claimed_.count(id) != 0; ++n) id = base + "_" + std::to_string(n);
        }
        given_.insert(id);
        return id;
    }

  private:
    std::unordered_set<std::string> claimed_, given_;
};

/* ---- Tolerance cells -------------------------------------------------------
 * Deduplication asks, for each new value, for the first earlier value within
 * the tolerance on every component. Values are kept in cells wider than the
 * tolerance, so every match of a value lies in its own cell or a neighbouring
 * one; the earliest match among those is the scan's answer.
 *
 * The cells live in one open-addressed table of fixed-size slots, each the
 * head and tail of a chain threaded through the stored values in the order
 * they came: a large object makes no allocation per cell, and a look-up
 * touches one slot and the values it chains. Slots are keyed by a hash of
 * the cell; cells whose hashes agree share a chain, which only adds
 * candidates (every candidate is checked).
 *
 * Every value is stored, matched or not, so where values crowd a bounded
 * range (the normals of a large smooth surface) a cell keeps filling as the
 * object grows. The value's own cell is therefore walked first: its earliest
 * match, nearly always among the cell's first values, bounds the walk of each
 * neighbour to the values stored before it. */
template <int N>
class ToleranceCells {
  public:
    ToleranceCells(float tolerance, std::size_t expected) : tol_(tolerance), width_((double)tolerance * 4.0) {
        entries_.reserve(expected);
        std::size_t slots = 64;
        while (slots < expected * 2) slots *= 2;
        slots_.assign(slots, Slot{});
    }

    /* The payload of the earliest stored value within tolerance, or -1. */
    int find(const float v[N]) const {
        int32_t best = -1;
        walk_cells(v, [&](const long long cell[N]) { best = earliest(key(cell), v, best); });
        return best >= 0 ? entries_[(std::size_t)best].payload : -1;
    }

    /* The home slots of the cells a find of v looks into, for a caller
     * that knows its next values to fetch ahead: on a large object the
     * table is far larger than the caches. (A member that only fetched
     * would count as free of effects and be dropped with its calls.)
     * Answers how many, at most kMaxProbes. */
    static constexpr int kMaxProbes = N == 3 ? 27 : 9;
    int slots_of(const float v[N], const void* out[kMaxProbes]) const {
        int n = 0;
        walk_cells(v, [&](const long long cell[N]) { out[n++] = &slots_[home(key(cell))]; });
        return n;
    }

    void add(const float v[N], int payload) {
        Entry e;
        for (int i = 0; i < N; ++i) e.v[i] = v[i];
        e.payload = payload;
        e.next = -1;
        const auto idx = (int32_t)entries_.size();
        entries_.push_back(e);
        long long cell[N];
        if (!cell_of(v, cell)) return;  // a value that is not finite matches nothing
        if ((used_ + 1) * 2 > slots_.size()) grow();
        Slot& s = insert(key(cell));
        if (s.head < 0)
            s.head = idx;
        else
            entries_[(std::size_t)s.tail].next = idx;
        s.tail = idx;
    }

  private:
    struct Entry {
        float v[N];
        int32_t payload;
        int32_t next; /* the next value of the same chain, or -1 */
    };
    struct Slot {
        uint64_t key = 0;
        int32_t head = -1, tail = -1; /* head -1: the slot is free */
    };

    /* The margin of every reach test: a hair over the tolerance, so that a
     * float difference below the tolerance never comes from values farther
     * apart than this. */
    /* Hands visit each cell a match of v can lie in, v's own cell first.
     * Only the neighbouring cells on a side where the value lies within the
     * tolerance (with a margin for rounding) of its cell's border can hold
     * a match, so most values look into one cell. A value that is not
     * finite has no cell and visits none. */
    template <typename Visit>
    void walk_cells(const float v[N], Visit&& visit) const {
        long long cell[N];
        if (!cell_of(v, cell)) return;
        int lo[N], hi[N];
        for (int i = 0; i < N; ++i) {
            const double start = (double)cell[i] * width_;
            const double x = (double)v[i];
            lo[i] = x - start < reach() ? -1 : 0;
            hi[i] = start + width_ - x < reach() ? 1 : 0;
        }
        visit(cell);
        long long probe[N];
        int step[N];
        for (int i = 0; i < N; ++i) step[i] = lo[i];
        for (;;) {
            bool own = true;
            for (int i = 0; i < N; ++i) {
                probe[i] = cell[i] + step[i];
                if (step[i] != 0) own = false;
            }
            if (!own) visit(probe);
            int i = 0;
            while (i < N && step[i] == hi[i]) {
                step[i] = lo[i];
                ++i;
            }
            if (i == N) break;
            ++step[i];
        }
    }

    double reach() const { return (double)tol_ * 1.0625; }

    /* The earlier of best and the first value of the cell keyed k within
     * the tolerance of v (its order among the stored values), or -1. */
    int32_t earliest(uint64_t k, const float v[N], int32_t best) const {
        const Slot* s = lookup(k);
        if (s == nullptr) return best;
        for (int32_t idx = s->head; idx >= 0; idx = entries_[(std::size_t)idx].next) {
            if (best >= 0 && idx >= best) break;
            const Entry& e = entries_[(std::size_t)idx];
            bool near = true;
            for (int i = 0; i < N; ++i)
                if (!(std::fabs(e.v[i] - v[i]) < tol_)) near = false;
            if (near) return idx;
        }
        return best;
    }

    bool cell_of(const float v[N], long long cell[N]) const {
        for (int i = 0; i < N; ++i) {
            if (!std::isfinite(v[i])) return false;
            double c = std::floor((double)v[i] / width_);
            if (c > 1e15) c = 1e15;
            if (c < -1e15) c = -1e15;
            cell[i] = (long long)c;
        }
        return true;
    }
    static uint64_t key(const long long cell[N]) {
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < N; ++i) {
            h ^= (uint64_t)cell[i] + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 1099511628211ull;
        }
        return h;
    }
    /* The first slot to try for a key: its bits mixed once more, so cells
     * side by side spread over the table. */
    std::size_t home(uint64_t k) const {
        k ^= k >> 31;
        k *= 0x94D049BB133111EBull;
        k ^= k >> 29;
        return (std::size_t)k & (slots_.size() - 1);
    }
    const Slot* lookup(uint64_t k) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(k);; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.head < 0) return nullptr;
            if (s.key == k) return &s;
        }
    }
    Slot& insert(uint64_t k) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(k);; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.head < 0) {
                s.key = k;
                ++used_;
                return s;
            }
            if (s.key == k) return s;
        }
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2, Slot{});
        old.swap(slots_);
        used_ = 0;
        for (const Slot& s : old) {
            if (s.head < 0) continue;
            Slot& n = insert(s.key);
            n.head = s.head;
            n.tail = s.tail;
        }
    }

    float tol_;
    double width_;
    std::vector<Entry> entries_; /* in the order they were added */
    std::vector<Slot> slots_;    /* a power of two, at most half in use */
    std::size_t used_ = 0;
};

/* ---- Objects -------------------------------------------------------------- */

struct ObjectExport {
    polylist* mesh = nullptr;
    std::vector<poly_geom*> polys;
    std::vector<vertex_geom*> verts;
    std::vector<int> coord_index;   // per vertex record
    std::vector<int> normal_index;  // per vertex record
    std::vector<int> material_index; // per polygon record
    bool wireframe = false;
    bool normals = false;
};

/* A generous guess at the length of an Object's text without its images,
 * from the engine's object before it is taken apart: a line of numbers for
 * each vertex in both point nodes, each corner's two indices, and a
 * polygon's line ends and material. */
std::size_t object_text_guess(ZIZobject* node) {
    std::size_t vertices = 0, corners = 0, polygons = 0;
    for (ZIZvertex* v = ZIZobject_getvertices(node); v != nullptr; v = ZIZvertex_next(v)) ++vertices;
    for (ZIZpoly* p = ZIZobject_getpolys(node); p != nullptr; p = ZIZpoly_next(p), ++polygons)
        corners += (std::size_t)std::max<int>(ZIZpoly_numvertices(p), 0);
    std::size_t digits = 1;
    for (std::size_t n = vertices; n >= 10; n /= 10) ++digits;
    return 4096 + vertices * 2 * 48 + corners * 2 * (digits + 2) + polygons * (2 * 8 + 12);
}

bool same_group(const poly_geom* p, const char* group) {
    if (group == nullptr) return p->texture.image == nullptr;
    return p->texture.image != nullptr && std::strcmp(p->texture.image, group) == 0;
}

void write_material(Text& out, ObjectExport& x) {
    float ambient = ZIZlight_getambient();
    u8 ar = 0, ag = 0, ab = 0;
    ZIZlight_getambientrgb(&ar, &ag, &ab);
    Text amb, dif;
    std::unordered_map<u32, int> seen;
    x.material_index.assign(x.polys.size(), 0);
    u32 last_key = 0;
    for (std::size_t i = 0; i < x.polys.size(); ++i) {
        u8 r = 0, g = 0, b = 0;
        if (x.polys[i]->source != nullptr) ZIZpoly_getrgb(x.polys[i]->source, &r, &g, &b);
        u32 key = ((u32)r << 16) | ((u32)g << 8) | b;
        // Neighbouring polygons mostly share a colour.
        if (i > 0 && key == last_key) {
            x.material_index[i] = x.material_index[i - 1];
            continue;
        }
        last_key = key;
        auto it = seen.find(key);
        if (it != seen.end()) {
            x.material_index[i] = it->second;
            continue;
        }
        int index = (int)seen.size();
        seen.emplace(key, index);
        x.material_index[i] = index;
        float a[3] = {(float)((r + ar) / 2.0 / 255.0 * ambient), (float)((g + ag) / 2.0 / 255.0 * ambient),
                      (float)((b + ab) / 2.0 / 255.0 * ambient)};
        float d[3] = {(float)(r / 255.0), (float)(g / 255.0), (float)(b / 255.0)};
        put_f3(amb, "\t\t\t", a, ",\n");
        put_f3(dif, "\t\t\t", d, ",\n");
    }
    out += "\tMaterial {\n\t\tambientColor [\n";
    out += amb;
    out += "\t\t]\n\t\tdiffuseColor [\n";
    out += dif;
    out += "\t\t]\n\t}\n";
}

/* The Coordinate3 or Normal node: each vertex record takes the index of the
 * first earlier record within the tolerance, or a line of its own. */
void write_points(Text& out, ObjectExport& x, bool normals) {
    std::vector<int>& index = normals ? x.normal_index : x.coord_index;
    index.assign(x.verts.size(), 0);
    out += normals ? "\tNormal {\n\t\tvector [\n" : "\tCoordinate3 {\n\t\tpoint [\n";
    ToleranceCells<3> cells(MESH_TOLERANCE, x.verts.size());
    Line line(out);
    int next = 0;
    // The cells of a value a few values ahead, and that value's record
    // before them: far enough ahead to cover a wait for memory.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < x.verts.size(); ++i) {
        if (i + 2 * ahead < x.verts.size()) __builtin_prefetch(x.verts[i + 2 * ahead]);
        if (i + ahead < x.verts.size()) {
            const vertex_geom* a = x.verts[i + ahead];
            const void* slots[ToleranceCells<3>::kMaxProbes];
            const int n = cells.slots_of(normals ? a->normal : a->position, slots);
            for (int k = 0; k < n; ++k) __builtin_prefetch(slots[k]);
        }
        const float* v = normals ? x.verts[i]->normal : x.verts[i]->position;
        int found = cells.find(v);
        if (found >= 0) {
            index[i] = found;
        } else {
            index[i] = next++;
            float t[3];
            turned(v, t);
            put_f3(line, "\t\t\t", t, ",\n");
            line.flush(out);
        }
        cells.add(v, index[i]);
    }
    out += "\t\t]\n\t}\n";
}

/* The TextureCoordinate2 node of one group. The index is kept per corner:
 * corners that share a vertex record keep their own (u, v). A corner takes
 * the index of the first corner of an earlier polygon of the group within
 * 0.001 in u and v; corners of its own polygon are not compared. */
void write_texcoords(Text& out, ObjectExport& x, const std::vector<std::size_t>& group,
                     std::vector<std::vector<int>>& corner_index) {
    out += "\tTextureCoordinate2 {\n\t\tpoint [\n";
    ToleranceCells<2> cells(0.001f, group.size() * 3);
    int next = 0;
    corner_index.assign(group.size(), {});
    for (std::size_t g = 0; g < group.size(); ++g) {
        const poly_geom* p = x.polys[group[g]];
        std::vector<int>& ci = corner_index[g];
        ci.assign((std::size_t)std::max(p->count, 0), 0);
        for (int k = 0; k < p->count; ++k) {
            const vertex_geom* v = p->vertices[k];
            float uv[2] = {v->u, v->v};
            int found = cells.find(uv);
            if (found >= 0) {
                ci[(std::size_t)k] = found;
            } else {
                ci[(std::size_t)k] = next++;
                // The records hold v from the engine's edge of the image;
                // the file counts it from the other edge.
                float t = v->v - 1.0f;
                out += "\t\t\t";
                put_f(out, v->u);
                out += ' ';
                put_f(out, t);
                out += ",\n";
            }
        }
        for (int k = 0; k < p->count; ++k) {
            const vertex_geom* v = p->vertices[k];
            float uv[2] = {v->u, v->v};
            cells.add(uv, ci[(std::size_t)k]);
        }
    }
    out += "\t\t]\n\t}\n";
}

void write_inline_image(Text& out, const char* file) {
    xvt_image image = tga_read(file);
    int w = 0, h = 0;
    if (image == nullptr || !xvt_image_get_dimensions(image, &w, &h)) {
        if (image != nullptr) xvt_image_destroy(image);
        app_info("texture is not in the current directory\n");
        return;
    }
    out += "\tTexture2 {\n\t\timage ";
    put_d(out, w);
    out += ' ';
    put_d(out, h);
    out += " 3\n\t\t";
    static const char hex[] = "0123456789abcdef";
    for (int y = h - 1; y >= 0; --y) {
        for (int px = 0; px < w; ++px) {
            xvt_color c = xvt_image_get_pixel(image, px, y);
            char buf[10] = {'0', 'x'};
            for (int i = 0; i < 6; ++i) buf[2 + i] = hex[(c >> (20 - 4 * i)) & 0xF];
            buf[8] = ' ';
            out.append(buf, 9);
        }
        out += "\n\t\t";
    }
    out += "wrapS REPEAT\n\t\twrapT REPEAT\n\t}\n";
    xvt_image_destroy(image);
}

/* The image named by file (a path as the polygon holds it): its base name
 * after the last backslash, cut at its last '.', with the format's
 * extension. */
std::string texture_file_name(const char* file, int format) {
    const char* base = std::strrchr(file, '\\');
    std::string name = base != nullptr ? base + 1 : file;
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    static const char* const ext[] = {"", ".rgb", ".jpg", ".tga", ".gif"};
    return name + ext[format];
}

/* A name written inside quotes: '"' and '\' are escaped with a backslash. */
std::string quoted(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void write_group(Text& out, ObjectExport& x, const char* group) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < x.polys.size(); ++i)
        if (same_group(x.polys[i], group)) members.push_back(i);
    std::vector<std::vector<int>> tex_index;
    if (group != nullptr) {
        if (texture_format == VRML_TEX_INLINE) {
            write_inline_image(out, group);
        } else if (texture_format >= VRML_TEX_RGB && texture_format <= VRML_TEX_GIF) {
            out += "\tTexture2 {\n\t\tfilename \"";
            out += quoted(texture_file_name(group, texture_format));
            out += "\"\n\t\twrapS REPEAT\n\t\twrapT REPEAT\n\t}\n";
        }
        write_texcoords(out, x, members, tex_index);
    }
    Line line(out);
    out += x.wireframe ? "\tIndexedLineSet {\n" : "\tIndexedFaceSet {\n";
    out += "\t\tcoordIndex [\n";
    for (std::size_t m : members) {
        const poly_geom* p = x.polys[m];
        line += "\t\t\t";
        for (int k = 0; k < p->count; ++k) {
            line += ' ';
            put_d(line, x.coord_index[p->vertices[k]->mark]);
            line += ',';
        }
        if (x.wireframe && p->count > 0) {
            line += ' ';
            put_d(line, x.coord_index[p->vertices[0]->mark]);
            line += ',';
        }
        line += "-1,\n";
        line.flush(out);
    }
    out += "\t\t]\n\t\tmaterialIndex [\n";
    for (std::size_t m : members) {
        line += "\t\t\t";
        put_d(line, x.material_index[m]);
        line += ",\n";
        line.flush(out);
    }
    out += "\t\t]\n";
    if (x.normals) {
        out += "\t\tnormalIndex [\n";
        for (std::size_t m : members) {
            const poly_geom* p = x.polys[m];
            line += "\t\t\t";
            for (int k = 0; k < p->count; ++k) {
                line += ' ';
                put_d(line, x.normal_index[p->vertices[k]->mark]);
                line += ',';
            }
            line += " -1,\n";
            line.flush(out);
        }
        out += "\t\t]\n";
    }
    if (group != nullptr) {
        out += "\t\ttextureCoordIndex [\n";
        for (std::size_t g = 0; g < members.size(); ++g) {
            line += "\t\t\t";
            for (int idx : tex_index[g]) {
                line += ' ';
                put_d(line, idx);
                line += ',';
            }
            line += " -1,\n";
            line.flush(out);
        }
        out += "\t\t]\n";
    }
    out += "\t}\n";
}

bool object_has_texture(entity_rec* e) {
    list* l = entity_list_get();
    if (l == nullptr) return false;
    for (list_node* n = l->first; n != nullptr; n = n->next) {
        entity_rec* t = (entity_rec*)n->data;
        if (t->kind == KIND_TEXTURE && t->owner == e) return true;
    }
    return false;
}

bool object_has_normals(ZIZobject* node) {
    ZIZpoly* p = ZIZobject_getpolys(node);
    if (p == nullptr) return false;
    ZIZvertex* v = ZIZpoly_getvertex(p, 0);
    float n[3];
    return v != nullptr && ZIZvertex_getnormal(v, n);
}

/* The texts of the three kinds, with the name the entity takes after DEF;
 * false when a number of the text could not be written (no text is kept).
 * Given a stream, an Object's text goes there as it is made instead, and
 * the entity keeps none. */
bool camera_text(entity_rec* e, const std::string& def);
bool light_text(entity_rec* e);
bool object_text(entity_rec* e, const std::string& def, std::FILE* sink = nullptr);

void vrml_write_entity(entity_rec* e) {
    switch (e->kind) {
    case KIND_VPOINT: vrml_write_camera(e); break;
    case KIND_LIGHT: vrml_write_light(e); break;
    case KIND_OBJECT: vrml_write_object(e); break;
    default: break;
    }
}

}  // namespace

void vrml_texture_format_set(int format) {
    texture_format = format;
}

int vrml_texture_format() {
    return texture_format;
}

void vrml_install() {
    entity_vrml_writer_install(vrml_write_entity);
}

bool vrml_anchor_valid(const char* url) {
    for (const char* c = url; *c != '\0'; ++c)
        if (*c == '"' || *c == '\\' || (unsigned char)*c < 0x20 || *c == 0x7F) return false;
    return true;
}

/* Alone, an entity's text names it by its own identifier; in a file, by the
 * one the file gives it. */
void vrml_write_camera(entity_rec* e) {
    camera_text(e, identifier(e->name));
}

void vrml_write_light(entity_rec* e) {
    light_text(e);
}

void vrml_write_object(entity_rec* e) {
    object_text(e, identifier(e->name));
}

namespace {

/* ---- Cameras and lights --------------------------------------------------- */

bool camera_text(entity_rec* e, const std::string& def) {
    ZIZviewpoint* vp = ((viewpoint_entity*)e)->viewpoint;
    if (vp == nullptr) vp = (ZIZviewpoint*)e->engine;
    if (vp == nullptr) return true;
    Text out;
    out += "\tDEF ";
    out += def;
    out += " PerspectiveCamera {\n";
    float pos[3], t[3];
    ZIZviewpoint_getposition(vp, pos);
    turned(pos, t);
    put_f3(out, "\t\tposition ", t, "\n");
    float q[4];
    ZIZviewpoint_getorientation(vp, q);
    float w = std::fmax(-1.0f, std::fmin(1.0f, q[3]));
    float angle = 2.0f * std::acos(w);
    float s = std::sin(angle / 2.0f);
    float axis[4] = {0, 0, 1, 0};
    if (s != 0.0f) {
        float a[3] = {-q[0] / s, q[1] / s, q[2] / s};
        float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (len > 0.0f) {
            axis[0] = a[0] / len;
            axis[1] = a[1] / len;
            axis[2] = a[2] / len;
            axis[3] = angle;
        }
    }
    out += "\t\torientation ";
    for (int i = 0; i < 4; ++i) {
        put_f(out, axis[i]);
        out += ' ';
    }
    out += "\n\t\theightAngle 1.4\n\t}\n";
    return text_store(e, out);
}

bool light_text(entity_rec* e) {
    light_entity* le = (light_entity*)e;
    ZIZlight* light = le->light != nullptr ? le->light : (ZIZlight*)e->engine;
    if (light == nullptr) return true;
    Text out;
    switch (le->type) {
    case 0: out += "DirectionalLight {\n"; break;
    case 1: out += "PointLight {\n"; break;
    case 2: out += "SpotLight {\n"; break;
    default: break;
    }
    out += "\ton TRUE\n\tintensity ";
    put_f(out, ZIZlight_getintensity(light));
    out += '\n';
    u8 r = 0, g = 0, b = 0;
    ZIZlight_getrgb(light, &r, &g, &b);
    float c[3] = {(float)(r / 255.0), (float)(g / 255.0), (float)(b / 255.0)};
    put_f3(out, "\tcolor ", c, "\n");
    float v[3], t[3];
    if (le->type == 1 || le->type == 2) {
        ZIZlight_getposition(light, v);
        turned(v, t);
        put_f3(out, "\tlocation ", t, "\n");
    }
    if (le->type == 0 || le->type == 2) {
        ZIZlight_getdirection(light, v);
        turned(v, t);
        put_f3(out, "\tdirection ", t, "\n");
    }
    if (le->type == 2) {
        out += "\tdropOffRate ";
        put_f(out, (float)(ZIZlight_getexponent(light) / 128.0));
        out += "\n\tcutOffAngle ";
        put_f(out, ZIZlight_getangle(light));
        out += '\n';
    }
    out += "}\n";
    return text_store(e, out);
}

/* ---- Objects -------------------------------------------------------------- */

bool object_text(entity_rec* e, const std::string& def, std::FILE* sink) {
    object_entity* oe = (object_entity*)e;
    ZIZobject* node = e->node;
    if (node == nullptr) return true;
    std::string message = std::string("Writing Object ") + e->name;
    mesh_progress(1, 0, message.c_str(), 100, 0, 0, 0, 0);
    bool textured = object_has_texture(e);
    // The text is given its room before the object is taken apart: the
    // heap then still has free the memory the last export's records gave
    // back. Made after the records, a large text would find none of it and
    // be mapped on its own, in pages fresh from the system every time.
    Text out(sink);
    if (sink == nullptr) out.reserve(object_text_guess(node));
    ObjectExport x;
    {
        // The deconstruction reports its own progress; this window stays.
        mesh_progress_fn outer = mesh_progress_get();
        mesh_progress_set(nullptr);
        x.mesh = zizext_deconstruct(node);
        mesh_progress_set(outer);
    }
    if (x.mesh == nullptr) {
        mesh_progress(0, 1, message.c_str(), 100, 0, 100, 0, 0);
        return true;
    }
    mesh_progress(0, 0, message.c_str(), 100, 0, 10, 0, 0);
    for (list_node* n = x.mesh->polygons->first; n != nullptr; n = n->next) x.polys.push_back((poly_geom*)n->data);
    for (list_node* n = x.mesh->vertices->first; n != nullptr; n = n->next) {
        // The mesh is made for this export: its free mark word holds each
        // record's place in the list.
        ((vertex_geom*)n->data)->mark = (u32)x.verts.size();
        x.verts.push_back((vertex_geom*)n->data);
    }
    // Groups: the untextured one, then each image name in order of first use.
    std::vector<const char*> groups{nullptr};
    {
        std::unordered_map<std::string, bool> seen;
        for (poly_geom* p : x.polys)
            if (p->texture.image != nullptr && seen.emplace(p->texture.image, true).second)
                groups.push_back(p->texture.image);
    }
    x.normals = object_has_normals(node);
    x.wireframe = (ZIZobject_getrenderstyle(node) & 0x80) != 0 || (ZIZuniverse_getrendering() & 0x80) != 0;
    bool anchored = oe->vrml_anchor[0] != '\0';

    if (anchored) {
        out += "WWWAnchor {\n\tname \"";
        out += quoted(oe->vrml_anchor);
        out += "\"\n";
    }
    out += "DEF ";
    out += def;
    out += " Separator {\n";
    out += "\tShapeHints {\n\t\tvertexOrdering COUNTERCLOCKWISE\n\t\tfaceType CONVEX\n\t\tcreaseAngle 0.0\n\t}\n";
    out += "\tMaterialBinding {\n\t\tvalue PER_FACE_INDEXED\n\t}\n";
    if (x.normals) out += "\tNormalBinding {\n\t\tvalue PER_VERTEX_INDEXED\n\t}\n";
    if (textured) out += "\tTextureCoordinateBinding {\n\t\tvalue\tPER_VERTEX_INDEXED\n\t}\n";
    write_material(out, x);
    write_points(out, x, false);
    mesh_progress(0, 0, message.c_str(), 100, 0, 25, 0, 0);
    if (x.normals) write_points(out, x, true);
    mesh_progress(0, 0, message.c_str(), 100, 0, 50, 0, 0);
    for (const char* g : groups) write_group(out, x, g);
    out += "}\n";
    if (anchored) out += "}\n";
    mesh_progress(0, 0, message.c_str(), 100, 0, 75, 0, 0);
    bool finite = out.finite();
    if (sink != nullptr) {
        out.finish();
        wzfree(e->vrml_text);
        e->vrml_text = nullptr;
    } else {
        app_info("memory to be allocated %d bytes\n", (int)out.size());
        finite = text_store(e, out);
        if (e->vrml_text != nullptr) app_info("memory allocated %d bytes\n", (int)out.size());
    }
    polylist_free(x.mesh);
    mesh_progress(0, 1, message.c_str(), 100, 0, 100, 0, 0);
    return finite;
}

}  // namespace

/* ---- The file --------------------------------------------------------------- */

namespace {

/* The kinds the file holds, in its order. */
const u32 FILE_KINDS[] = {KIND_VPOINT, KIND_LIGHT, KIND_OBJECT};

/* The entities of a kind that the file holds, newest first. Clipboard
 * copies have a kind of their own and are not among them. */
std::vector<entity_rec*> written_of(u32 kind) {
    std::vector<entity_rec*> out;
    list* l = entity_list_get();
    for (list_node* n = l != nullptr ? l->last : nullptr; n != nullptr; n = n->prev)
        if (((entity_rec*)n->data)->kind == kind) out.push_back((entity_rec*)n->data);
    return out;
}

/* The DEF names of the file: every plain name of a camera or Object is
 * claimed before the first is handed out. */
DefNames file_names(bool camera_switch) {
    DefNames names;
    if (camera_switch) names.fixed("Cameras");
    for (u32 kind : {(u32)KIND_VPOINT, (u32)KIND_OBJECT})
        for (entity_rec* e : written_of(kind)) names.claim(e->name);
    return names;
}

bool put_text(std::FILE* f, const char* s) {
    return std::fputs(s, f) >= 0;
}

}  // namespace

bool vrml_file_write(const char* name) {
    vrml_install();
    app_info("Writing the environment to file\n\n");
    const int cameras = entity_count(KIND_VPOINT);
    // Through the engine's save routine: a link stays a link, a name of no
    // regular file is refused, and a failed or refused export keeps the old
    // file (the bytes go to a temporary file that is dropped).
    char why[ZIZ_SAVE_WHY];
    ZIZsavefile* save = ZIZsave_open(name, why, sizeof why);
    if (save == nullptr) {
        app_warning_pair("enviro", __LINE__, "unable to open the file '%s'\n", name);
        xvt_dlg_warning("%s\n", why);
        return false;
    }
    std::FILE* f = ZIZsave_stream(save);
    app_info("Opening %s\n\n", name);
    DefNames names = file_names(cameras > 1);
    // Cameras and lights are built whole and then written; an Object's
    // text goes to the file as it is made. The first entity with a number
    // that cannot be written refuses the export.
    const entity_rec* refused = nullptr;
    bool ok = put_text(f, "#VRML V1.0 ascii\n");
    if (ok && cameras > 1) ok = put_text(f, "DEF Cameras Switch {\n") && put_text(f, "whichChild 0\n");
    for (u32 kind : FILE_KINDS) {
        for (entity_rec* e : written_of(kind)) {
            if (!ok || refused != nullptr) break;
            app_info("Writing %s\n\n", e->name);
            const bool slot = e->ops != nullptr && e->ops->op_write_vrml != nullptr;
            bool finite = true, streamed = false;
            if (kind == KIND_VPOINT) {
                finite = camera_text(e, names.give(e->name));
            } else if (kind == KIND_LIGHT && slot) {
                finite = light_text(e);
            } else if (kind == KIND_OBJECT && slot) {
                finite = object_text(e, names.give(e->name), f);
                streamed = true;
            }
            if (!finite) refused = e;
            else if (!streamed && e->vrml_text != nullptr) ok = put_text(f, e->vrml_text);
            else if (streamed) ok = !std::ferror(f);
        }
        if (ok && refused == nullptr && kind == KIND_VPOINT && cameras > 1) ok = put_text(f, "}\n");
    }
    if (refused != nullptr) {
        (void)ZIZsave_close(save, 0, nullptr, 0);
        xvt_dlg_warning("Unable to export '%s': its co-ordinates are too large to write\n", refused->name);
        return false;
    }
    if (!ZIZsave_close(save, ok ? 1 : 0, why, sizeof why)) {
        app_warning_pair("enviro", __LINE__, "unable to write the file '%s'\n", name);
        return false;
    }
    return true;
}
