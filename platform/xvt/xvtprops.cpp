/* xvt/xvtprops.cpp: the property-list reader. See xvtprops.h for the
 * lines it reads and what it promises for bad input.
 *
 * Provides: xvtprops_parse, xvtprops_find, xvtprops_bool, xvtprops_int,
 * xvtprops_color, xvtprops_picture.
 */
#include "xvt/xvtprops.h"

#include <cctype>
#include <cstring>

/* Ids and pictures fit the 16-bit fields of resources. */
static const long PROPS_ID_MAX = 32767;

// Strips blanks, tabs, CR and LF from both ends. Text made only of these moves a up to b, so the
// result is empty rather than an error.
static std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
        --b;
    return s.substr(a, b - a);
}

// Works on a copy, so a value can be compared in any case while the caller's text stays as
// written. The cast to unsigned char is needed because std::toupper is undefined for negative
// values, which bytes above 127 become where char is signed.
static std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

/* A value with its enclosing quotes taken off; false for an unbalanced
 * quote. */
static bool unquote(const std::string& raw, std::string* out) {
    std::string v = trim(raw);
    bool opens = !v.empty() && v.front() == '"';
    // A lone quote opens but does not close, since closing needs two characters, so it is refused;
    // two quotes with nothing between them give an empty value.
    bool closes = v.size() >= 2 && v.back() == '"';
    if (opens != closes) return false;
    if (opens) v = v.substr(1, v.size() - 2);
    // There is no escape for a quote, so none may remain once the outer pair is gone: both a"b and
    // "a"b" are refused.
    if (v.find('"') != std::string::npos) return false;
    *out = v;
    return true;
}

static bool valid_key(const std::string& k) {
    if (k.empty()) return false;
    for (char c : k)
        if (!(std::isupper(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

/* "id,picture,"description"" of a toolbar button. */
static bool parse_button(const std::string& value, xvtprops_button* b, std::string* why) {
    // Only the first two commas separate fields, so the description may hold more of them. In
    // 12,7,"Open, read" c1 is 2 and c2 is 4, and the text from position 5 on is the description.
    std::size_t c1 = value.find(',');
    std::size_t c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
    if (c2 == std::string::npos) {
        *why = "a button needs an id, a picture and a description";
        return false;
    }
    // A failure can leave b partly filled, for instance with the id set; parse_line then drops it
    // without adding it to the list.
    if (!xvtprops_int(value.substr(0, c1), 0, PROPS_ID_MAX, &b->id) ||
        !xvtprops_int(value.substr(c1 + 1, c2 - c1 - 1), 0, PROPS_ID_MAX, &b->picture)) {
        *why = "bad button id or picture";
        return false;
    }
    if (!unquote(value.substr(c2 + 1), &b->desc)) {
        *why = "bad button description";
        return false;
    }
    return true;
}

/* One line after the first. */
static bool parse_line(const std::string& line, xvtprops_list* out, std::string* why) {
    // Each false return below comes with text in *why. xvtprops_parse ignores the result and goes
    // by that text alone, so a refusal without a reason would pass as success.
    if (line.empty()) return true;
    // The length test keeps slash, star, slash from counting as a comment, where one star would
    // serve both ends.
    if (line.size() >= 4 && line.compare(0, 2, "/*") == 0 &&
        line.compare(line.size() - 2, 2, "*/") == 0)
        return true;
    std::size_t eq = line.find('=');
    // Without '=' eq is npos, and substr then takes the whole line as the key.
    std::string key = trim(line.substr(0, eq));
    if (!valid_key(key)) {
        *why = "bad key '" + key + "'";
        return false;
    }
    if (eq == std::string::npos && key == "SEPARATOR") {
        out->buttons.push_back(xvtprops_button{XVTPROPS_SEPARATOR, 0, 0, std::string()});
        return true;
    }
    std::string raw = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (key == "PICBUTN" || key == "TOGLBUTN") {
        xvtprops_button b{key == "PICBUTN" ? XVTPROPS_PICBUTN : XVTPROPS_TOGLBUTN, 0, 0,
                          std::string()};
        if (!parse_button(raw, &b, why)) return false;
        out->buttons.push_back(b);
        return true;
    }
    // Only pairs are searched, so a key stands there once at most, while the button lines handled
    // above may repeat.
    if (xvtprops_find(*out, key.c_str()) != nullptr) {
        *why = "key " + key + " given twice";
        return false;
    }
    xvtprops_pair p{key, std::string(), eq == std::string::npos};
    if (!p.is_switch && !unquote(raw, &p.value)) {
        *why = "bad quotes in the value of " + key;
        return false;
    }
    out->pairs.push_back(p);
    return true;
}

bool xvtprops_parse(const char* const* lines, int count, xvtprops_list* out, std::string* why) {
    std::string dummy;
    if (why == nullptr) why = &dummy;
    if (out == nullptr) return false;
    *out = xvtprops_list{};
    if (count < 1 || lines == nullptr) {
        *why = "no lines";
        return false;
    }
    if (count > XVTPROPS_LINES_MAX) {
        *why = "too many lines";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const char* text = lines[i] != nullptr ? lines[i] : "";
        // Looks at no more than 513 bytes, which is enough to tell that a line is too long. Blanks
        // around the text count, as trimming comes later.
        std::size_t n = strnlen(text, XVTPROPS_LINE_MAX + 1);
        // Starts empty for each line, so old text in the caller's *why is never taken for an
        // error.
        std::string reason;
        if (n > XVTPROPS_LINE_MAX)
            reason = "line too long";
        else if (i == 0)
            out->first = trim(std::string(text, n));
        else
            parse_line(trim(std::string(text, n)), out, &reason);
        if (!reason.empty()) {
            *why = "line " + std::to_string(i + 1) + ": " + reason;
            *out = xvtprops_list{};
            return false;
        }
    }
    why->clear();
    return true;
}

// The result points into list.pairs, so it holds only until that vector changes or the list goes.
// The case of key matters.
const xvtprops_pair* xvtprops_find(const xvtprops_list& list, const char* key) {
    for (const xvtprops_pair& p : list.pairs)
        if (p.key == key) return &p;
    return nullptr;
}

bool xvtprops_bool(const std::string& value, bool* out) {
    std::string u = upper(trim(value));
    if (u != "TRUE" && u != "FALSE") return false;
    *out = u == "TRUE";
    return true;
}

// Blanks are trimmed first. A lone "-" keeps i at 0 and then fails the digit test; empty text
// fails because i equals the size. A leading '+' is refused, leading zeros are accepted.
bool xvtprops_int(const std::string& value, long lo, long hi, long* out) {
    std::string v = trim(value);
    std::size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
    if (i == v.size() || v.size() > 12) return false;
    for (std::size_t k = i; k < v.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(v[k]))) return false;
    long n = std::stol(v);
    if (n < lo || n > hi) return false;
    *out = n;
    return true;
}

bool xvtprops_color(const std::string& value, xvt_color* out) {
    static const struct {
        const char* name;
        xvt_color color;
    } names[] = {
        {"BLACK", 0x000000}, {"WHITE", 0xFFFFFF}, {"RED", 0xFF0000},     {"GREEN", 0x00FF00},
        {"BLUE", 0x0000FF},  {"CYAN", 0x00FFFF},  {"MAGENTA", 0xFF00FF}, {"YELLOW", 0xFFFF00},
        {"GRAY", 0x808080},  {"GREY", 0x808080},  {"LTGRAY", 0xC0C0C0},  {"DKGRAY", 0x404040},
    };
    std::string u = upper(trim(value));
    for (const auto& n : names)
        if (u == n.name) {
            *out = n.color;
            return true;
        }
    return false;
}

bool xvtprops_picture(const std::string& value, long* out) {
    std::string v = trim(value);
    // The sign is refused here because "#-0" would otherwise convert to 0 and pass the range
    // check.
    if (v.size() < 2 || v[0] != '#' || v[1] == '-') return false;
    return xvtprops_int(v.substr(1), 0, PROPS_ID_MAX, out);
}
