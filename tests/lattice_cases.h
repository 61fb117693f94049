/* Shared by the cycle tests of the engine's links and of the application's
 * Object hierarchy: links tried on a lattice of LATTICE_LEVELS levels, two
 * members a level (side 0 and 1), each the child of both members of the
 * level above. The refusals come first: they change nothing, so each row
 * sees the lattice as built. */
#ifndef TESTS_LATTICE_CASES_H
#define TESTS_LATTICE_CASES_H

/* 2^60 chains lead to the bottom: a cycle test that followed each one
 * would never end. */
inline constexpr int LATTICE_LEVELS = 60;

struct lattice_link {
    const char* what;
    int parent_level, parent_side, child_level, child_side;
    bool made;  /* the link is made; false: it would close a cycle */
};

inline constexpr lattice_link LATTICE_LINKS[] = {
    {"the bottom above the top", LATTICE_LEVELS - 1, 0, 0, 1, false},
    {"deep on one side above shallow on the other", 40, 1, 10, 0, false},
    {"one level up", 31, 0, 30, 1, false},
    {"a second way down", 10, 0, 40, 1, true},
    {"between siblings", 30, 0, 30, 1, true},
    {"the siblings' way back", 30, 1, 30, 0, false},
};

#endif
