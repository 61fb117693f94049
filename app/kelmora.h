/* app/kelmora.h: the program's entry, the task window, the command line,
 * the empty project, universe creation and the main loop.
 *
 * The program is a toolkit application: main configures the toolkit and
 * hands it the task window's handler, whose create event opens the help
 * file, builds the empty project and the tool-window descriptors, opens the
 * main window and then creates the universe and runs the main loop. The
 * whole editing run happens inside that create event.
 */
#ifndef APP_KELMORA_H
#define APP_KELMORA_H

#include "xvt/xvttypes.h"
#include "ziz.h"

/* Longest kept command-line word, zero included: longer words are cut. */
#define ARG_MAX_LEN 100

/* ---- Program state ------------------------------------------------------ */

/* The command line kept by kelmora_main (words of at most 99 characters),
 * null outside it. */
char** kelmora_kept_argv();
/* Reads the command line: each device word becomes a sensor (or sets the
 * display mode), the sensors get the start-up angular rate, then any other
 * word names a project (an absolute path, or one in the project directory)
 * read over them, which becomes the project; one that cannot be read is
 * warned of. With no sensor, a mouse. apply false only takes the display
 * words. */
void command_line_apply(int argc, char** argv, bool apply);

/* ---- Entry and task window ---------------------------------------------- */

/* The program's main: configures the toolkit and runs the application. */
int kelmora_main(int argc, char** argv);
long task_win_eh(xvt_win win, xvt_event* ev);

/* ---- Project and universe ----------------------------------------------- */

void project_new_state();
/* Frees the project record project_new_state made (the open project is
 * then none, if it was that record); a record set by anyone else is theirs. */
void project_state_free();
/* The first directory of ZIZMODELS into buf (size bytes); false, with its
 * warning, when unset or too long. */
bool models_dir_get(char* buf, int size);
bool universe_start(long ignored, int argc, char** argv);
bool universe_create(int argc, char** argv);
bool main_loop();

/* ---- Routines of the module that no command reaches --------------------- */

bool environment_load(const char* file, u8 verbose_on);
void environment_clear();
void environment_info();

/* ---- Test hooks --------------------------------------------------------- */

/* TEST HOOK: called at each step of the task window's create event with its
 * name ("help", "project", "descriptors", "main window", "universe"); and
 * once with "loop" on each pass of the main loop. Null: none. */
extern void (*kelmora_trace)(const char* step);

#endif
