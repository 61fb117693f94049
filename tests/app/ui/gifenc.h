/* A small GIF writer for the reader's tests: the file is put together
 * piece by piece, so each test can leave out, bend or cut the piece it is
 * about. The LZW coder is the usual one: a clear code first, the code width
 * growing when the next free code reaches it, and a clear code when the
 * table is full (at 4095 entries as common encoders do, or, with
 * deferred_codes, only after that many codes sent with the table full). */
#ifndef TESTS_APP_UI_GIFENC_H
#define TESTS_APP_UI_GIFENC_H

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

struct gif_lzw_options {
    int code_size = 8;       /* the minimum code size byte */
    int deferred_codes = -1; /* < 0: clear at 4095 entries; else codes sent at 4096 before the clear */
    bool end_code = true;    /* send the end code */
};

/* The LZW codes of indices, packed least significant bit first (no
 * sub-blocks). *max_bits gets the widest code sent. */
inline std::string gif_lzw(const std::vector<int>& indices, const gif_lzw_options& o,
                           int* max_bits = nullptr) {
    std::string out;
    unsigned long acc = 0;
    int nacc = 0, bits = o.code_size + 1, widest = bits;
    const int clear = 1 << o.code_size, end = clear + 1;
    int next = end + 1, full_codes = 0;
    // (string code, next index) -> code; hashed, as the benchmarks code
    // images of millions of pixels with it.
    std::unordered_map<unsigned long long, int> dict;
    auto key = [](int code, int index) {
        return ((unsigned long long)(unsigned)code << 32) | (unsigned)index;
    };
    auto put = [&](int code) {
        acc |= (unsigned long)code << nacc;
        nacc += bits;
        while (nacc >= 8) {
            out.push_back((char)(acc & 0xFF));
            acc >>= 8;
            nacc -= 8;
        }
        if (bits > widest) widest = bits;
        if (next >= (1 << bits) && bits < 12) ++bits;
    };
    auto reset = [&] {
        dict.clear();
        next = end + 1;
        bits = o.code_size + 1;
        full_codes = 0;
    };
    put(clear);
    if (!indices.empty()) {
        int cur = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const int k = indices[i];
            auto it = dict.find(key(cur, k));
            if (it != dict.end()) {
                cur = it->second;
                continue;
            }
            put(cur);
            const bool at_limit = o.deferred_codes < 0 ? next >= 4095 : next >= 4096;
            if (!at_limit) {
                dict[key(cur, k)] = next++;
            } else if (o.deferred_codes < 0 || ++full_codes > o.deferred_codes) {
                put(clear);
                reset();
            }
            cur = k;
        }
        put(cur);
    }
    if (o.end_code) put(end);
    if (nacc > 0) out.push_back((char)(acc & 0xFF));
    if (max_bits != nullptr) *max_bits = widest;
    return out;
}

/* Data cut into sub-blocks of at most 255 bytes, with the terminator. */
inline std::string gif_blocks(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back((char)n);
        out.append(data, i, n);
    }
    out.push_back('\0');
    return out;
}

inline std::string gif_word(int v) {
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}

/* Signature and logical screen descriptor with flags (bit 7: a global
 * table of 2 << (flags & 7) entries follows). */
inline std::string gif_header(int width, int height, int flags, const char* sig = "GIF89a") {
    return std::string(sig, 6) + gif_word(width) + gif_word(height) + (char)flags + '\0' + '\0';
}

/* A colour table of n entries: entry i is (i, 255 - i, i * 7) modulo 256. */
inline std::string gif_table(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) {
        t.push_back((char)(i & 0xFF));
        t.push_back((char)((255 - i) & 0xFF));
        t.push_back((char)((i * 7) & 0xFF));
    }
    return t;
}
inline unsigned gif_table_colour(int i) {
    return ((unsigned)(i & 0xFF) << 16) | ((unsigned)((255 - i) & 0xFF) << 8) | (unsigned)((i * 7) & 0xFF);
}

/* An image descriptor at (0, 0). */
inline std::string gif_descriptor(int width, int height, int flags) {
    return std::string(1, '\x2C') + gif_word(0) + gif_word(0) + gif_word(width) + gif_word(height) +
           (char)flags;
}

/* A whole file: a global table of 2 << (table_bits - 1) entries, one image
 * of indices (stored order), the trailer. */
inline std::string gif_file(int width, int height, int table_bits, const std::vector<int>& indices,
                            const gif_lzw_options& o = {}) {
    const int flags = 0x80 | (table_bits - 1);
    return gif_header(width, height, flags) + gif_table(2 << (table_bits - 1)) +
           gif_descriptor(width, height, 0) + (char)o.code_size + gif_blocks(gif_lzw(indices, o)) + ';';
}

#endif
