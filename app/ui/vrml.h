/* app/ui/vrml.h: the world written as a VRML 1.0 text file.
 *
 * Each exportable entity (viewpoint, light, Object) builds its own text into
 * its head's vrml_text through its op_write_vrml slot; the file writer puts
 * the texts together. Objects are taken apart with the mesh tools and
 * inline textures read with the application's Targa reader, both above the
 * model floor, so the model's slot reaches these writers through the hook
 * vrml_install puts in place.
 *
 * Every text is built once into one growing buffer, so the length given to
 * the entity always fits what was written. In a file export an Object's
 * text goes to the file as it is made, a bounded block at a time, and the
 * entity keeps none: held whole, a large Object's text would cost more than
 * making it. Numbers are written in the C notation whatever the process
 * locale says.
 */
#ifndef APP_UI_VRML_H
#define APP_UI_VRML_H

#include "model/entity.h"

/* Texture output format of the export: how a textured group names its
 * image. */
enum { VRML_TEX_INLINE = 0, VRML_TEX_RGB = 1, VRML_TEX_JPEG = 2, VRML_TEX_TGA = 3, VRML_TEX_GIF = 4 };
void vrml_texture_format_set(int format);
int vrml_texture_format();

/* Installs the writers below as the model's op_write_vrml hook. */
void vrml_install();

/* The texts alone, each camera and Object named by its own identifier; a
 * text that would hold a number that is not finite is not kept. */
void vrml_write_camera(entity_rec* e);
void vrml_write_light(entity_rec* e);
void vrml_write_object(entity_rec* e);

/* Writes the whole world to name. Every camera and Object is named after
 * DEF by an identifier a VRML 1.0 reader takes, unique in the file: a name
 * that is one already stays as it is. The text goes to a temporary file
 * beside name, which replaces name only when every write, the flush and the
 * close succeeded; on failure name is left as it was and the answer is
 * false. An entity whose text would hold a number that is not finite
 * refuses the whole export with a warning naming it: the temporary file is
 * dropped and name is left as it was. */
[[nodiscard]] bool vrml_file_write(const char* name);

/* An anchor URL that can be written inside a quoted field: false for one
 * holding a double quote, a backslash or a control character. */
bool vrml_anchor_valid(const char* url);

#endif
