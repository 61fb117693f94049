/* app/documents/project_kept.h: what an open could not make, kept for the
 * next save.
 *
 * An Object whose model file cannot be loaded, or a Sensor whose device is
 * not attached, is not made when a project is opened. Dropping it would
 * lose its statements at the next Save, so a project opened once on a
 * machine without the file or the device would lose them for good. Its
 * statements are kept here instead, as they were read, and the next save
 * writes them back unchanged in their place in their section: after the
 * entity of the same kind that stood before them when they were read.
 *
 * A kept entity has a name but no entity: once the designer makes an
 * entity of that kind and name, that entity is saved and the kept one is
 * not (it stays kept while the name is taken, in case the new one goes).
 * Hierarchy links naming a kept Object and a Path's association with one
 * are kept with it. Every project read starts with nothing kept.
 */
#ifndef APP_PROJECT_KEPT_H
#define APP_PROJECT_KEPT_H

#include "model/entity.h"

#include <cstdio>
#include <string>

/* Forgets everything kept; every project read begins so. */
void kept_forget_all();

/* The statement text that could not make the entity name of kind (Object
 * or Sensor) begins a kept entity. */
void kept_begin(u32 kind, const char* name, const char* text);
/* Whether name is a kept entity of kind; a statement about it is then kept
 * with it (text, when given) and not read. */
bool kept_take(u32 kind, const char* name, const char* text);

/* A hierarchy link naming a kept Object, kept for the HIERARCHYS section. */
void kept_link(const char* text);
/* The Path named path is associated with the kept Object object; a
 * change of the path's association in the Path window drops it. */
void kept_associate(const char* path, const char* object);
void kept_association_drop(const char* path);
/* The kept Object a Path without association is associated with; null
 * when none (or when an entity now holds that Object's name). */
const char* kept_association(const char* path);

/* A section writer begins: no kept entity of kind is written yet. */
void kept_section_begin(u32 kind);
/* Writes the statements of the kept entities of kind that stood after
 * the entity after (null: at the head of the section, with those whose
 * entity no longer exists), each entity followed by an empty line as the
 * writers do. */
void kept_write(std::FILE* f, u32 kind, const entity_rec* after);
/* Writes the kept hierarchy links whose two ends still stand for the
 * same Objects (kept, or an Object of that name when the other is kept). */
void kept_write_links(std::FILE* f);

/* What could not be made, one line an entity ("object 'lamp1'"); "" when
 * nothing was kept. */
std::string kept_list();

#endif
