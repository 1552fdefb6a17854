#pragma once

#include "app/commandline.h"

// A /N run: one change of the wallpaper and the end, without the window.
// Nothing of the toolkit's widgets, styles or fonts is loaded: what goes
// wrong (a failed change, a list file that is no list: status 1; a damaged
// settings file) is said on stderr and never waits on a box. The change
// itself and the settings saved at the end are those of the window's /N
// start.

// True when the command line carries an option of the toolkit (-style,
// -display, -platform ...): only the toolkit knows how many arguments each
// one takes, so such a run goes through the window's start.
bool HasToolkitOptions(int argc, char** argv);

// The whole /N run; the process's exit status.
int RunChangeAndExit(CommandLine commandLine, int argc, char** argv);
