// The object manager's refresh, which the main window runs at each of its
// updates, on a world of 100, 1 000 and 10 000 entities: Objects, every
// tenth the child of the one before, under the Environment, with a few
// viewpoints.
//
// Steady: a refresh with nothing changed, the usual frame. OneNew: each
// frame one Object is made and the oldest made so deleted, so each refresh
// lists a new row and the sweep has one row fewer. Rebuild: the whole tree
// made again (hierarchy changes and viewpoint jumps ask for it).
//
// The time per entity (the "per_entity" counter, in seconds) must stay flat
// as the world grows: the refresh walks the entity list and the tree a
// fixed number of times and never looks an entity up by a walk of its own.
// The fitted complexity is printed after each family.
//
// No universe and no window are made: the rows are the model's, and the
// panel's redraw request is a counter.
#include <benchmark/benchmark.h>

#include "model/entity.h"
#include "model/enviro.h"
#include "model/objman.h"
#include "model/object.h"
#include "model/select.h"
#include "model/view.h"

#include <cstdio>
#include <cstring>
#include <deque>

namespace {

int redraws = 0;
void count_redraw() { ++redraws; }

/* Objects list themselves through their own slot; nothing else of their
 * table is used here. */
const entity_ops BENCH_OBJECT_OPS = {.op_objman_add = object_objman_add};
const entity_ops BENCH_VIEW_OPS = {.op_objman_add = view_objman_add};

/* A world of n entities in a fresh entity list, its tree built. */
struct World {
    std::deque<entity_rec*> objects;  // oldest first
    int made = 0;

    explicit World(int n) {
        entity_list_set(list_create("data"));
        environment_new("environment");
        for (int i = 0; i < 4; ++i) {
            char name[ENTITY_NAME_MAX];
            std::snprintf(name, sizeof name, "view%d", i);
            entity_rec* v = entity_alloc(sizeof(viewpoint_entity), KIND_VPOINT, name, "bench", __LINE__);
            v->ops = &BENCH_VIEW_OPS;
        }
        while ((int)objects.size() < n - 5) add_object();
        objman_reset();
        objman_install(count_redraw);
        objman_refresh();
    }
    ~World() {
        objman_install(nullptr);
        objman_reset();
        for (entity_rec* e : objects) unlink_family(e);
        list_destroy(entity_list_get(), true);
        entity_list_set(nullptr);
    }
    /* Every tenth Object hangs below the one made before it. */
    void add_object() {
        char name[ENTITY_NAME_MAX];
        std::snprintf(name, sizeof name, "object%06d", made);
        entity_rec* e = entity_alloc(sizeof(object_entity), KIND_OBJECT, name, "bench", __LINE__);
        e->ops = &BENCH_OBJECT_OPS;
        if (made % 10 == 9 && !objects.empty()) link(objects.back(), e);
        objects.push_back(e);
        ++made;
    }
    static void link(entity_rec* parent, entity_rec* child) {
        object_entity* p = (object_entity*)parent;
        object_entity* c = (object_entity*)child;
        if (p->children == nullptr) p->children = list_create("children");
        if (c->parents == nullptr) c->parents = list_create("parents");
        list_append(p->children, child);
        list_append(c->parents, parent);
    }
    /* Drops the links of e both ways, so neither side names a freed record. */
    static void unlink_family(entity_rec* e) {
        object_entity* o = (object_entity*)e;
        for (list* side : {o->parents, o->children}) {
            if (side == nullptr) continue;
            for (list_node* n = side->first; n != nullptr; n = n->next) {
                object_entity* other = (object_entity*)n->data;
                for (list** back : {&other->parents, &other->children}) {
                    if (*back == nullptr) continue;
                    if (list_node* m = list_find(*back, e)) list_remove(*back, m, false);
                    if ((*back)->first == nullptr) {
                        list_destroy(*back, false);
                        *back = nullptr;
                    }
                }
            }
            list_destroy(side, false);
        }
        o->parents = o->children = nullptr;
    }
    void delete_oldest() {
        entity_rec* e = objects.front();
        objects.pop_front();
        unlink_family(e);
        entity_free(e);
    }
};

void report(benchmark::State& state, int n) {
    state.SetComplexityN(n);
    state.counters["per_entity"] =
        benchmark::Counter((double)state.iterations() * n, benchmark::Counter::kIsRate |
                                                               benchmark::Counter::kInvert);
}

void BM_RefreshSteady(benchmark::State& state) {
    const int n = (int)state.range(0);
    World w(n);
    for (auto _ : state) objman_refresh();
    if (objman_rows() < n - 5) state.SkipWithError("rows missing");
    report(state, n);
}
BENCHMARK(BM_RefreshSteady)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_RefreshOneNew(benchmark::State& state) {
    const int n = (int)state.range(0);
    World w(n);
    for (auto _ : state) {
        w.add_object();
        w.delete_oldest();
        objman_refresh();
    }
    if (objman_rows() < n - 5) state.SkipWithError("rows missing");
    report(state, n);
}
BENCHMARK(BM_RefreshOneNew)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_Rebuild(benchmark::State& state) {
    const int n = (int)state.range(0);
    World w(n);
    for (auto _ : state) {
        objman_rebuild();
        objman_refresh();
    }
    if (objman_rows() < n - 5) state.SkipWithError("rows missing");
    report(state, n);
}
BENCHMARK(BM_Rebuild)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
