/* app/documents/project.h: the project file: its outer form, the writer and reader
 * frameworks, the Save, Save As and Open project commands, and the
 * environment statements.
 *
 * A project file records a whole world as text statements, each ended by
 * ';': the header "Kelmora Version 3.90;", then the sections ENVIROMENT,
 * SENSORS, VIEWPOINTS, WINZIZS, OBJECTS with HIERARCHYS, LIGHTS and PATHS,
 * each opened by a comment statement such as "// OBJECTS;", then "end;".
 * Geometry and recorded paths are not in it: an object statement names the
 * model file that holds the object.
 *
 * Every kind plugs in a section writer, which takes the open stream, and a
 * statement reader, which takes the file version and one statement's text
 * (without its ';'); a reader reports its own problems and never stops the
 * reading of the file. Readers see a statement through stmt_words: every
 * word is bounded, so no statement of a hostile file can overflow a field.
 *
 * Numbers are written and read in the C locale whatever the environment's
 * locale says: a project written anywhere reads everywhere.
 */
#ifndef APP_PROJECT_H
#define APP_PROJECT_H

#include "model/entity.h"

#include <cstdio>
#include <string>
#include <vector>

/* Longest statement before its ';'; longer ones are skipped. */
#define STMT_MAX 1023
/* Longest word of a statement; longer words are cut with a message. */
#define STMT_WORD_MAX 127
/* Words of a statement a reader can see; later words are not split. */
#define STMT_WORDS 16
/* Longest header before its ';'. */
#define HEADER_MAX 1024

/* The words of one statement. */
struct stmt_words {
    int count;
    char word[STMT_WORDS][STMT_WORD_MAX + 1];
    bool cut[STMT_WORDS]; /* the word was longer and has been cut */
};

/* Splits a statement into its white-space separated words. A word longer
 * than STMT_WORD_MAX is cut to it, with a "Message: " line. */
void stmt_split(const char* text, stmt_words* out);
/* Whether name may name an entity; otherwise the statement's warning
 * ("invalid name '%s'"). A missing word reads as "", which no entity takes. */
bool stmt_name_ok(const char* name);
/* Word i, or "" when the statement has fewer words. */
const char* stmt_word(const stmt_words* w, int i);
/* Word i as a finite real (C locale); false when it is missing or no number. */
bool stmt_float(const stmt_words* w, int i, float* out);
/* Word i as an integer (decimal); false when missing, no number or out of
 * the int range. */
bool stmt_int(const stmt_words* w, int i, int* out);
/* Word i as a hexadecimal integer, "0x" allowed; false as stmt_int. */
bool stmt_hex(const stmt_words* w, int i, unsigned* out);
/* Words first to first+count-1 as reals (stmt_float) or integers (stmt_int)
 * into out; false, with the statement's refusal (stmt_refuse), when one is
 * missing or no number. */
bool stmt_floats(const stmt_words* w, int first, int count, float* out, const char* text);
bool stmt_ints(const stmt_words* w, int first, int count, int* out, const char* text);
/* The largest extent an icon's extents statement may ask for: a million
 * units, far beyond any icon a world sizes (a fiftieth of its radius),
 * and far below where stretching an icon would run its vertices out of
 * single precision. */
constexpr float EXTENTS_MAX = 1.0e6f;
/* The smallest extent written: the least "%f" shows above zero. */
constexpr float EXTENTS_LEAST = 1.0e-5f;
/* Words first to first+2 as the extents of an icon. False, with the
 * statement's refusal, when a word is missing or is no finite number (as
 * stmt_floats). Numbers outside (0, EXTENTS_MAX] are not taken, but they do
 * not cost the designer the light or path either (an earlier build wrote
 * such extents for a huge icon): *taken is then false, a message says so,
 * and the icon keeps its own size. */
bool stmt_extents(const stmt_words* w, int first, float out[3], bool* taken, const char* text);
/* Extents as an extents statement writes them: within EXTENTS_LEAST and
 * EXTENTS_MAX, so that what is written is always read back (an empty or
 * broken box counts as the least). */
void extents_written(const float in[3], double out[3]);

/* The text after the first n words of a statement ("" when it has fewer). */
const char* stmt_rest(const char* text, int n);
/* The "Message: " line of a statement a reader refuses for a missing or
 * malformed number or word. */
void stmt_refuse(const char* text);
/* The "Message: " line of a statement a reader refuses for a number out of
 * its range. */
void stmt_refuse_range(const char* text);

/* Every entity of kind, oldest first: the order every section is written
 * in. The reader makes them in file order, so a project saved, opened and
 * saved again is the same file. */
std::vector<entity_rec*> entities_oldest_first(u32 kind);

/* The base name of a path: what follows its last '/' or '\'. */
const char* path_base_name(const char* path);
/* The directory a project file's relative file names start from: that of
 * the file being written while env_file_write writes one (Save As may
 * write elsewhere), else the project directory. */
std::string project_written_directory();
/* The file of path's base name in the project directory: where a project
 * or model file moved with its project is looked for when its path as
 * written does not open. */
std::string project_dir_file(const char* path);

/* ---- Commands ----------------------------------------------------------- */

/* The version written in the header of every project file. */
constexpr float PROJECT_VERSION = 3.9f;

/* Puts project_file_save into the save slot of the kinds saved with the
 * project; the program calls it once at start-up. */
void project_file_install();

/* The tool windows' places, which the window-position statements of the
 * ENVIROMENT section keep. The tool-window frame installs them; a member
 * left null leaves the statements at (0, 0) and ignores them when read. */
struct project_window_places {
    void (*remember)();                          /* takes every open window's place */
    void (*get)(entity_rec* window, int* x, int* y); /* x the client area's left, y its top */
    void (*set)(entity_rec* window, s16 x, s16 y);
};
void project_places_install(const project_window_places& places);

/* File > Save (plain_save 1) and Save As (0), and the quit question's Save:
 * every modified Object and Path, and every one without a file of its own,
 * through its save slot first (a model file another object shares is saved
 * under a new name, asked for), then the project file, so one command gives
 * one file whichever way it was asked for. Unmodified ones are not written
 * again. When one of them is still unwritten afterwards (its dialog was
 * cancelled or its write failed), one warning names each and the project
 * file is not written: the project would lose it at the next open. */
void project_save(u8 plain_save);
/* File > Save resource: the selected Objects and Paths through their save
 * slots; other selected kinds get one warning. */
void resource_save(u8 plain_save);

/* Saves the project: plain_save 1 is Save (refused while an Object or Path
 * is modified; no dialog once the project has a file), 0 is Save As. The
 * entity is not used: the function sits in the save slot of several kinds. */
void project_file_save(entity_rec* e, u8 plain_save);
/* The Open project command. */
void project_open();

/* ---- The whole file ----------------------------------------------------- */

/* Writes the whole project to path: beside it first, then renamed over it,
 * so a failed write never leaves a truncated project where a good one
 * stood. Every entity written loses its modified flag, only on success. */
bool env_file_write(const char* path);
/* Reads a whole project into a freshly reset scene; false when the file
 * cannot be opened or is no regular file (a directory is said to be one),
 * is no project file (the scene unchanged) or ends
 * before its "end;" (the scene as read so far). */
bool env_file_read(const char* path);

/* ---- The environment section -------------------------------------------- */

void env_save_env(std::FILE* f);
void env_load_env(float version, const char* text);

/* The rendering words of the universe's rendering mode, as written. */
void env_rendering_words(u8 mode, char* out, int size);
/* The rendering mode a statement's keywords ask for. */
u8 env_rendering_mode(const char* text);
/* The quality words of a rendering mode or an object's render style
 * ("texture", "gouraud", "perspective", "antialias", "best"), those its bits
 * ask for, each followed by a blank; "" for none. */
std::string rendering_quality_words(u8 mode);

#endif
