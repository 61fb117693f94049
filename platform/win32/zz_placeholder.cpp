// Defines one external-linkage int, zero-initialised at start-up; a second definition elsewhere
// breaks linking.
int kel_placeholder_w;
