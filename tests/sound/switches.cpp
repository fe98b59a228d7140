// test_sound links the sound subsystem alone; the shell's two sound switches,
// which the sound layer reads, live here for it.
#include "app/globals.h"

int music_on = 1;
int sfx_on = 1;
