/* core/viewpoint.h: the engine-internal side of viewpoints (the public
 * ZIZviewpoint_ operations are in ziz/viewpoint.h): loading the view state
 * from a viewpoint, the parallax and second-eye shifts the renderer asks
 * for, the refresh rule, and list membership.
 *
 * Refresh rule: after every change of position or orientation, the current
 * viewpoint reloads the frame view state (_ZIZview_setmatrix), which also
 * writes its direction; any other viewpoint only recomputes its direction.
 */
#ifndef CORE_VIEWPOINT_H
#define CORE_VIEWPOINT_H

#include "ziz/records.h"

/* Loads the frame view state from the viewpoint: view rotation = the matrix
 * of its orientation, eye position = its position; direction (may be null,
 * or the viewpoint's own direction field) receives the matrix's third row.
 * Null viewpoint: nothing. */
void _ZIZview_setmatrix(ZIZviewpoint* viewpoint, float direction[3]);

/* The refresh rule above for one viewpoint. Null: nothing. */
void _ZIZviewpoint_refresh(ZIZviewpoint* viewpoint);

/* The point at parallax distance along the viewpoint's x axis:
 * position + parallax * x axis. Null viewpoint: out untouched. */
void _ZIZviewpoint_parallaxpoint(const ZIZviewpoint* viewpoint, float out[3]);

/* Moves the viewpoint to its parallax point and reloads the view state from
 * it (the renderer's second eye). The view-unchanged flag is left alone. */
void _ZIZviewpoint_shiftparallax(ZIZviewpoint* viewpoint);

/* The second-eye shift of explicit per-eye projection: by the eye offset in
 * its frame (frame -1: the parallax shift). The renderer saves and restores
 * the pose around it. */
void _ZIZviewpoint_shifteye(ZIZviewpoint* viewpoint);

/* 1 when the viewpoint is on the universe's viewpoint list; 0 otherwise (also
 * for null and without a universe). */
u8 _ZIZviewpoint_islinked(const ZIZviewpoint* viewpoint);

#endif
