#!/bin/sh
# The instructions the mesh records' deconstruction and rebuild execute per
# polygon on the benchmark's grids of 10 000, 99 856 and 1 000 000 polygons,
# counted by callgrind, and beside them those of the binary NFF load of the
# same grids.
#
# Their times per polygon (bench_mesh) move by a third from run to run on a
# shared machine, and rise with the size as the records outgrow the caches
# and the weld table's reads go out to memory. The instruction count tells
# the work from the waiting: flat from the smallest grid to the largest, the
# work grows as the polygons do, whatever the memory costs on top.
#
# Usage: bench/instructions.sh [BUILD_DIR]   (default build-rel: a Release
# build with the benchmarks made). Needs valgrind (apt-get install
# valgrind). Takes some minutes: the largest grid runs fifty times slower
# under callgrind.
set -eu

build=${1:-build-rel}
prog="$build/bench/bench_mesh"
if ! command -v valgrind >/dev/null 2>&1; then
    echo "instructions.sh: valgrind is needed (apt-get install valgrind)" >&2
    exit 2
fi
if [ ! -x "$prog" ]; then
    echo "instructions.sh: no $prog: build the benchmarks first" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count BENCHMARK FUNCTION SIDE: the instructions executed inside FUNCTION
# (and what it calls) per polygon of one timed iteration of
# BM_BENCHMARK/SIDE; the untimed set-up around it is not counted.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect="$2*" \
        "$prog" --benchmark_filter="^BM_$1/$3/" --benchmark_min_time=0.01 \
        --benchmark_color=false >"$work/log" 2>&1 || {
        echo "instructions.sh: BM_$1/$3 failed under valgrind:" >&2
        tail -n 5 "$work/log" >&2
        exit 1
    }
    collected=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/log" | tail -n 1)
    iterations=$(awk -v name="BM_$1/$3/real_time" '$1 == name { print $6 }' "$work/log")
    if [ -z "$collected" ] || [ -z "$iterations" ] || [ "$iterations" -eq 0 ]; then
        echo "instructions.sh: no count for BM_$1/$3" >&2
        exit 1
    fi
    awk -v c="$collected" -v i="$iterations" -v side="$3" -v step="$1" 'BEGIN {
        polygons = side * side
        printf "%-12s %9d polygons %8.0f instructions a polygon\n", step, polygons, c / i / polygons
    }'
}

for side in 100 316 1000; do
    count Deconstruct zizext_deconstruct "$side"
done
for side in 100 316 1000; do
    count Rebuild zizext_build "$side"
done
for side in 100 316 1000; do
    count LoadBnff ZIZbnff_readobjects "$side"
done
