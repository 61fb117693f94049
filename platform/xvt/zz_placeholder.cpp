// Defines one plain global int, zero-initialised at start-up; its external linkage means no other
// source file may define the same name.
int kel_placeholder_x;
