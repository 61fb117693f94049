// Defines one int with external linkage, zero at program start.
int kel_placeholder_e;
