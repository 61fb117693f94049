/* tests/sanitizer_env.cpp: linked into the test programs of the sanitizer
 * build only.
 *
 * At exit the leak checker stops every thread to scan its stack, and with
 * the software rasteriser's worker threads about its tracer now and then
 * crashes after the test has passed (about one run in ten of the lit-face
 * tests). Rasterising on the calling thread gives the same pictures and
 * keeps the leak check reliable. It is set before main, so before any GL
 * context is made, and the programs a test starts inherit it; a value
 * already in the environment is kept.
 */
#include <cstdlib>

namespace {
[[maybe_unused]] const int single_threaded_rasteriser = setenv("LP_NUM_THREADS", "0", 0);
}
