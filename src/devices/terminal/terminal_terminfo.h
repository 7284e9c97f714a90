// The terminfo library (ncurses' tinfo): the terminal's description and its
// parametrised strings, without curses' screen handling. <term.h> defines a
// macro for every capability's long name (lines, columns, bell ...), so only
// the few files that read the description include it, after all others.
#pragma once

#include <term.h>
