/* formats/bnff.h: binary NFF, the compact form of NFF text: magic "bnff", a
 * version byte, tagged view entries, then object records of vertices and
 * polygons (little-endian numbers, IEEE single floats, strings of at most
 * 80 bytes behind a length byte).
 */
#ifndef FORMATS_BNFF_H
#define FORMATS_BNFF_H

#include <cstdio>

#include "formats/bnffread.h" // ZIZ_BNFF_MAXSTRING, ZIZ_BNFF_MAXCORNERS
#include "ziz.h"

/* The binary NFF reader and writers are public: ziz/model.h. */

#endif
