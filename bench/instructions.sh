#!/bin/sh
# Instructions counted by callgrind where timings on a shared machine are
# too noisy to tell the work apart.
#
# mesh: the instructions the mesh records' deconstruction and rebuild
# execute per polygon on the benchmark's grids of 10 000, 99 856 and
# 1 000 000 polygons, and beside them those of the binary NFF load of the
# same grids. Their times per polygon (bench_mesh) move by a third from run to
# run on a shared machine, and rise with the size as the records outgrow the
# caches and the weld table's reads go out to memory. The instruction count
# tells the work from the waiting: flat from the smallest grid to the
# largest, the work grows as the polygons do, whatever the memory costs on
# top.
#
# draw: the instructions the main thread executes inside one display-list
# call of a frame of bench_draw's scenes of 100 000 triangles, the engine's
# list against the plain list, at steady state (the first calls in a process
# may build llvmpipe's programs for the list's state, so two runs of
# different lengths are counted and their difference taken). The raster
# threads, which draw the same triangles on both paths, are not counted.
#
# Usage: bench/instructions.sh [BUILD_DIR [mesh|draw]]   (default build-rel
# and mesh; a Release build with the benchmarks made). Needs valgrind
# (apt-get install valgrind); draw needs xvfb-run too. Takes some minutes:
# programs run fifty times slower under callgrind.
set -eu

build=${1:-build-rel}
what=${2:-mesh}
prog="$build/bench/bench_mesh"
draw="$build/bench/bench_draw"
if ! command -v valgrind >/dev/null 2>&1; then
    echo "instructions.sh: valgrind is needed (apt-get install valgrind)" >&2
    exit 2
fi
case "$what" in
mesh | draw) ;;
*)
    echo "instructions.sh: what to count: mesh or draw, not $what" >&2
    exit 2
    ;;
esac
needed=$([ "$what" = mesh ] && echo "$prog" || echo "$draw")
if [ ! -x "$needed" ]; then
    echo "instructions.sh: no $needed: build the benchmarks first" >&2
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

# calls FILE NAME: how many times the function NAME was called in the
# callgrind output FILE.
calls() {
    callgrind_annotate --inclusive=yes --tree=calling "$1" 2>/dev/null |
        sed -n "s/^.*> .*$2.* (\([0-9]*\)x).*$/\1/p" | head -n 1
}

# list PATH SCENE FUNCTION NAME MIN_TIME: the instructions collected inside
# FUNCTION and its number of calls in one run of BM_PATH_displaylist on
# SCENE (0 own colours, 1 mixed).
list() {
    xvfb-run -a -s "-screen 0 1280x1024x24" valgrind --tool=callgrind \
        --callgrind-out-file="$work/out" --toggle-collect="$3" "$draw" \
        --benchmark_filter="^BM_$1_displaylist/100000/$2/" --benchmark_min_time="$5" \
        --benchmark_color=false >"$work/log" 2>&1 || {
        echo "instructions.sh: BM_$1_displaylist failed under valgrind:" >&2
        tail -n 5 "$work/log" >&2
        exit 1
    }
    collected=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$work/log" | sort -n | tail -n 1)
    n=$(calls "$work/out" "$4")
    if [ -z "$collected" ] || [ -z "$n" ]; then
        echo "instructions.sh: no count for BM_$1_displaylist" >&2
        exit 1
    fi
    echo "$collected $n"
}

# frame PATH SCENE FUNCTION NAME: the steady instructions of one call, from
# a short run and a longer one.
frame() {
    short=$(list "$1" "$2" "$3" "$4" 0.01)
    long=$(list "$1" "$2" "$3" "$4" 3)
    echo "$short $long" | awk '{
        if ($4 == $2) { print "?"; exit }
        printf "%.2f M", ($3 - $1) / ($4 - $2) / 1e6
    }'
}

if [ "$what" = draw ]; then
    for scene in 0 1; do
        name=$([ "$scene" = 0 ] && echo "own colours" || echo "mixed colours")
        engine=$(frame engine "$scene" "_ZIZgl_calllist*" "_ZIZgl_calllist")
        plain=$(frame plain "$scene" "*call_plain_list*" "call_plain_list")
        echo "list call, $name, 100000 triangles: engine $engine, plain $plain instructions a frame"
    done
    exit 0
fi

for side in 100 316 1000; do
    count Deconstruct zizext_deconstruct "$side"
done
for side in 100 316 1000; do
    count Rebuild zizext_build "$side"
done
for side in 100 316 1000; do
    count LoadBnff ZIZbnff_readobjects "$side"
done
