/* ziz.h: the scene engine's whole public interface. The application and the
 * device layer include only this header; it gathers the records and the public
 * operations of every engine area. */
#ifndef ZIZ_H
#define ZIZ_H

#include "ziz/types.h"
#if __has_include("ziz/records.h")
#include "ziz/records.h"
#endif
#if __has_include("ziz/services.h")
#include "ziz/services.h"
#endif
#if __has_include("ziz/vecmath.h")
#include "ziz/vecmath.h"
#endif
#if __has_include("ziz/settings.h")
#include "ziz/settings.h"
#endif
#if __has_include("ziz/lists.h")
#include "ziz/lists.h"
#endif
#if __has_include("ziz/universe.h")
#include "ziz/universe.h"
#endif
#if __has_include("ziz/viewpoint.h")
#include "ziz/viewpoint.h"
#endif
#if __has_include("ziz/object.h")
#include "ziz/object.h"
#endif
#if __has_include("ziz/poly.h")
#include "ziz/poly.h"
#endif
#if __has_include("ziz/vertex.h")
#include "ziz/vertex.h"
#endif
#if __has_include("ziz/light.h")
#include "ziz/light.h"
#endif
#if __has_include("ziz/path.h")
#include "ziz/path.h"
#endif
#if __has_include("ziz/sensor.h")
#include "ziz/sensor.h"
#endif
#if __has_include("ziz/window.h")
#include "ziz/window.h"
#endif
#if __has_include("ziz/render.h")
#include "ziz/render.h"
#endif
#if __has_include("ziz/texture.h")
#include "ziz/texture.h"
#endif
#if __has_include("ziz/tokenizer.h")
#include "ziz/tokenizer.h"
#endif
#if __has_include("ziz/model.h")
#include "ziz/model.h"
#endif
#if __has_include("ziz/devices.h")
#include "ziz/devices.h"
#endif

#endif
