/* ziz.h: the scene engine's whole public interface. The application and the
 * device layer include only this header; it gathers the records and the public
 * operations of every engine area. Every header listed must be there: a
 * missing one fails the build. */
#ifndef ZIZ_H
#define ZIZ_H

#include "ziz/types.h"
#include "ziz/records.h"
#include "ziz/services.h"
#include "ziz/vecmath.h"
#include "ziz/settings.h"
#include "ziz/lists.h"
#include "ziz/universe.h"
#include "ziz/viewpoint.h"
#include "ziz/object.h"
#include "ziz/poly.h"
#include "ziz/vertex.h"
#include "ziz/light.h"
#include "ziz/path.h"
#include "ziz/sensor.h"
#include "ziz/windowrec.h"
#include "ziz/window.h"
#include "ziz/render.h"
#include "ziz/texture.h"
#include "ziz/model.h"
#include "ziz/devices.h"

#endif
