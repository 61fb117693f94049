/* run/uniwindow.h: the engine-internal side of the universe's windows (the
 * public operations are in ziz/universe.h).
 */
#ifndef RUN_UNIWINDOW_H
#define RUN_UNIWINDOW_H

#include "ziz/records.h"

/* Deletes every 3D window of the universe through the renderer, then closes
 * the display. */
void _ZIZuniverse_closewindows(ZIZuniverse* universe);

#endif
