/* formats/bnff.h: binary NFF, the compact form of NFF text: magic "bnff", a
 * version byte, tagged view entries, then object records of vertices and
 * polygons (little-endian numbers, IEEE single floats, strings of at most
 * 80 bytes behind a length byte).
 */
#ifndef FORMATS_BNFF_H
#define FORMATS_BNFF_H

#include <cstdio>

#include "ziz.h"

/* Longest string the reader accepts (names, texture and portal names). */
#define ZIZ_BNFF_MAXSTRING 80
/* Most corners the one-byte polygon count holds. */
#define ZIZ_BNFF_MAXCORNERS 255

/* The binary NFF reader and writers are public: ziz/model.h. */

#endif
