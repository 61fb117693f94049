/* core/lightfile.h: the readers of one light each in a light file (the
 * public ZIZlight_load and ZIZlight_save are in ziz/light.h). Each takes
 * the token reader positioned after the light's kind word (the old-style
 * reader: at its first number) and returns after its light: at the end of
 * the file, before the first token of a line that starts another light, or
 * at once when a value cannot be read.
 */
#ifndef CORE_LIGHTFILE_H
#define CORE_LIGHTFILE_H

#include "core/tokenizer.h"

void _ZIZlight_readpoint(_ZIZtoken_reader* reader);
void _ZIZlight_readspot(_ZIZtoken_reader* reader);
void _ZIZlight_readdirected(_ZIZtoken_reader* reader);
void _ZIZlight_readambient(_ZIZtoken_reader* reader);
void _ZIZlight_readold(_ZIZtoken_reader* reader);

#endif
