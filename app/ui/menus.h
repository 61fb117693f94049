/* app/ui/menus.h: the menu commands of menu bar 1000, which the task window
 * and the main window both hand to one dispatcher.
 */
#ifndef APP_MENUS_H
#define APP_MENUS_H

#include "xvt/xvttypes.h"

/* Menu item ids. */
enum {
    /* Each value is written out and the list is not in numeric order, so lines can be moved
       freely, but a number must stay equal to the item's id in the menu bar. Each id here has its
       row in MENU_COMMANDS. */
    M_ATTR_VIEWPOINT = 1005,
    M_FILE_NEW = 1007,
    M_FILE_OPEN = 1008,
    M_FILE_SAVE = 1009,
    M_FILE_SAVE_AS = 1010,
    M_TOOLS_TRANSLATE = 1011,
    M_FILE_SAVE_RESOURCE = 1014,
    M_FILE_SAVE_RESOURCE_AS = 1015,
    M_FILE_EXIT = 1017,
    M_OPEN_OBJECT = 1025,
    M_ATTR_POLYGON = 1030,
    M_ATTR_PATH = 1033,
    M_OPEN_PATH = 1034,
    M_EDIT_CUT = 1020,
    M_EDIT_COPY = 1021,
    M_EDIT_PASTE = 1022,
    M_EDIT_DELETE = 1023,
    M_OPT_STATUSBAR = 1024,
    M_HELP_HELP = 1026,
    M_OPT_MARKERS = 1027,
    M_OPT_TOOLBAR = 1028,
    M_ATTR_LIGHT = 1032,
    M_ATTR_SENSOR = 1035,
    M_HELP_MEMORY = 1036,
    M_NEW_BOX = 1041,
    M_HELP_ABOUT = 1043,
    M_TOOLS_ORIENTATE = 1045,
    M_TOOLS_SCALE = 1046,
    M_NEW_CONE = 1047,
    M_TOOLS_RENAME = 1048,
    M_TOOLS_COLOUR = 1049,
    M_TOOLS_TEXTURE = 1052,
    M_NEW_CYLINDER = 1056,
    M_NEW_HEMISPHERE = 1057,
    M_NEW_SPHERE = 1058,
    M_TERRAIN_FLAT = 1060,
    M_TERRAIN_RAND = 1061,
    M_TERRAIN_DATA = 1062,
    M_TERRAIN_TARGA = 1063,
    M_NEW_LIGHT = 1064,
    M_NEW_VIEWPOINT = 1066,
    /* Runs the same handler as M_ATTR_PATH; the ids differ because the menu bar has two items for
       it. */
    M_NEW_PATH = 1065,
    M_NEW_WINDOW = 1068,
    M_OPT_VERBOSE = 1069,
    M_ATTR_HIERARCHY = 1072,
    M_OPT_VIEW_JUMP = 1073,
    M_ATTR_GEOMETRY = 1074,
    M_TOOLS_RENDER = 1076,
    M_FILE_EXPORT = 1040,
    M_ATTR_URL_ANCHOR = 1075,
};

/* The event must be a command event, and win the window whose menu sent it, because option items
   set their check mark there. */
void do_menu_command(xvt_win win, xvt_event* ev);

#endif
