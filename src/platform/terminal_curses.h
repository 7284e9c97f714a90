// ncursesw with its wide-character interface and without its function-like
// macros (erase(), clear(), move() ...), which would clash with the standard
// library's members of the same names.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS
#include <curses.h>
