/* app/seam_models.cpp
 * SEAM: stand-in for the engine's model files; see seam_models.h. */
#include "seam_models.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* Lines that hold tokens, comments ("//") cut. */
std::vector<std::vector<std::string>> read_lines(std::ifstream& in) {
    // No entry in the result is empty, so callers may read token 0 of a line without a check.
    // Reading stops once 100000 lines are kept.
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line) && out.size() < 100000) {
        std::size_t c = line.find("//");
        if (c != std::string::npos) line.erase(c);
        std::istringstream ss(line);
        std::vector<std::string> toks;
        std::string t;
        while (ss >> t) toks.push_back(t);
        if (!toks.empty()) out.push_back(toks);
    }
    return out;
}

// The whole token must be a number: "12" passes, while "12x", "3.5" and an empty string fail. The
// value is written to out even on failure.
bool to_int(const std::string& s, long* out, int base = 10) {
    char* end = nullptr;
    *out = std::strtol(s.c_str(), &end, base);
    return end != s.c_str() && *end == '\0';
}

bool to_float(const std::string& s, float* out) {
    char* end = nullptr;
    *out = std::strtof(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

std::ifstream open_model(const char* file) {
    std::ifstream in(file);
    // A file that opens as given wins; a name with a slash is not searched for any further.
    if (in || std::strchr(file, '/') != nullptr) return in;
    const char* env = std::getenv("ZIZMODELS");
    if (env == nullptr) return in;
    std::string dir(env);
    // Without a semicolon find gives npos and the whole string is kept; "a;b" gives "a".
    dir = dir.substr(0, dir.find(';'));
    return std::ifstream(dir + "/" + file);
}

}  // namespace

ZIZobject* model_load(const char* file, float scale, u8, u8) {
    // The tolerance also turns away zero and negative scales. The two flag arguments are unused.
    if (file == nullptr || scale < ZIZ_TOLERANCE) return nullptr;
    std::ifstream in = open_model(file);
    if (!in) return nullptr;
    std::vector<std::vector<std::string>> lines = read_lines(in);
    std::size_t i = 0;
    if (lines.empty() || lines[0][0] != "nff") return nullptr;
    ++i;
    while (i < lines.size() && lines[i][0] == "version") ++i;
    // Two more lines must exist here, the object's name and its vertex count.
    if (i + 1 >= lines.size()) return nullptr;
    std::string name = lines[i++][0];
    long nv = 0;
    // i has already moved past the count line when it is compared, so a count larger than the
    // lines left is refused before anything is built.
    if (!to_int(lines[i++][0], &nv) || nv < 3 || (std::size_t)nv > lines.size() - i) return nullptr;
    ZIZobject* obj = ZIZobject_begin();
    if (obj == nullptr) return nullptr;
    bool ok = true;
    for (long k = 0; k < nv && ok; ++k, ++i) {
        float p[3];
        ok = lines[i].size() >= 3 && to_float(lines[i][0], &p[0]) && to_float(lines[i][1], &p[1]) &&
             to_float(lines[i][2], &p[2]);
        if (!ok) break;
        for (float& c : p) c *= scale;
        // From here on a failure must not return directly: it clears ok, so that the cleanup below
        // releases the half-built object.
        ok = ZIZobject_addvertex(obj, ZIZvertex_new(p)) != 0;
    }
    long np = 0;
    // The tests short-circuit: after a bad vertex no further line is read and np stays 0.
    ok = ok && i < lines.size() && to_int(lines[i++][0], &np) && np >= 1 &&
         (std::size_t)np <= lines.size() - i;
    for (long k = 0; ok && k < np; ++k, ++i) {
        const std::vector<std::string>& t = lines[i];
        long n = 0;
        // A polygon line holds its corner count, that many vertex indices, then a colour, hence n
        // + 2 tokens. "3 0 1 2 0xfff both" has n = 3, the colour in token 4 and options from token
        // 5 on.
        ok = to_int(t[0], &n) && n >= 3 && (std::size_t)n + 2 <= t.size();
        if (!ok) break;
        ZIZpoly* poly = ZIZpoly_begin(obj);
        ok = poly != nullptr;
        for (long j = 1; ok && j <= n; ++j) {
            long idx = 0;
            ok = to_int(t[(std::size_t)j], &idx) && idx >= 0 && idx < nv &&
                 ZIZpoly_addvertex(poly, (s32)idx) != 0;
        }
        long colour = 0;
        const std::string& cs = t[(std::size_t)n + 1];
        // The first two characters of the colour are dropped unchecked and the rest is read as
        // hexadecimal.
        ok = ok && cs.size() > 2 && to_int(cs.substr(2), &colour, 16);
        if (!ok) {
            ZIZpoly_discard(poly);
            break;
        }
        // Five characters mean three hex digits, as in "0xfff", passed on as one 12-bit value.
        // Other lengths are split into bytes: "0xff8000" gives 255, 128, 0.
        if (cs.size() == 5) ZIZpoly_setcolor12(poly, (s16)colour);
        else ZIZpoly_setrgb(poly, (u8)(colour >> 16), (u8)(colour >> 8), (u8)colour);
        for (std::size_t j = (std::size_t)n + 2; j < t.size(); ++j)
            if (t[j] == "both") ZIZpoly_setbothsides(poly, true);
        ok = ZIZpoly_close(poly) != 0;
        if (!ok) ZIZpoly_discard(poly);
    }
    if (!ok) {
        // A refused close frees the object itself.
        if (ZIZobject_close(obj, 0, 0)) ZIZobject_delete(obj);
        return nullptr;
    }
    // The object must close before it is named and added, so a refused one never reaches the
    // scene.
    if (!ZIZobject_close(obj, 0, 0)) return nullptr;
    ZIZobject_setname(obj, name.c_str());
    ZIZobject_add(obj);
    return obj;
}

bool model_save(ZIZobject*, const char*, const ZIZpose*, s16) {
    return false;
}
