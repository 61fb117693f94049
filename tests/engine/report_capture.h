/* report_capture.h: keeps what the engine would write to the console (the
 * banner, shown messages and warnings, the readers' standard-error lines)
 * through the report writer's sink, for tests that check or silence it.
 *
 *   report_capture_stdout();  ... ;  std::string out = report_captured_stdout();
 *
 * Each captured_* call hands back what was kept and ends that capture; a
 * stream that is not being captured still reaches the console. */
#ifndef TESTS_ENGINE_REPORT_CAPTURE_H
#define TESTS_ENGINE_REPORT_CAPTURE_H

#include <cstdio>
#include <string>

#include "core/services.h"

namespace report_capture_detail {

struct State {
    bool out_on = false, err_on = false;
    std::string out, err;
};

inline State& state() {
    static State s;
    return s;
}

inline void take(void*, int where, const char* text) {
    State& s = state();
    if (where == ZIZ_REPORT_TO_STDERR ? s.err_on : s.out_on) {
        (where == ZIZ_REPORT_TO_STDERR ? s.err : s.out) += text;
        return;
    }
    std::FILE* stream = where == ZIZ_REPORT_TO_STDERR ? stderr : stdout;
    std::fputs(text, stream);
    std::fflush(stream);
}

/* The sink is installed while either stream is captured. */
inline void update() {
    const State& s = state();
    _ZIZreport_setsink(s.out_on || s.err_on ? &take : nullptr, nullptr);
}

inline std::string finish(bool& on, std::string& kept) {
    on = false;
    update();
    std::string text;
    text.swap(kept);
    return text;
}

} // namespace report_capture_detail

inline void report_capture_stdout() {
    auto& s = report_capture_detail::state();
    s.out_on = true;
    s.out.clear();
    report_capture_detail::update();
}

inline void report_capture_stderr() {
    auto& s = report_capture_detail::state();
    s.err_on = true;
    s.err.clear();
    report_capture_detail::update();
}

inline std::string report_captured_stdout() {
    auto& s = report_capture_detail::state();
    return report_capture_detail::finish(s.out_on, s.out);
}

inline std::string report_captured_stderr() {
    auto& s = report_capture_detail::state();
    return report_capture_detail::finish(s.err_on, s.err);
}

#endif
