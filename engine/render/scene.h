/* render/scene.h: the scene walk, run by the renderer for every window and
 * eye once the projection is set.
 */
#ifndef RENDER_SCENE_H
#define RENDER_SCENE_H

/* Walks the scene for the window and eye being drawn, after the renderer has
 * set the projection: the current viewpoint's projection scales into the
 * frame view state, the static scenery, then every object that is in the
 * scene, visible and in view, each with its own object matrix. Nothing
 * without a universe or a current viewpoint. */
void _ZIZscene_draw();

#endif
