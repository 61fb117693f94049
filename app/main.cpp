/* app/main.cpp: kelgui's entry point. */
#include "kelmora.h"

int main(int argc, char** argv) {
    return kelmora_main(argc, argv);
}
