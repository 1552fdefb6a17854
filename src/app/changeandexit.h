#pragma once

#include "app/commandline.h"

// A /N run: one change of the wallpaper and the end, without the window.
// Nothing of the toolkit's widgets, styles or fonts is loaded unless a
// message has to be shown (a damaged settings file, a list file that is no
// list); the change itself, its failures (on stderr, status 1) and the
// settings saved at the end are those of the window's /N start.

// True when the command line carries an option of the toolkit (-style,
// -display, -platform ...): only the toolkit knows how many arguments each
// one takes, so such a run goes through the window's start.
bool HasToolkitOptions(int argc, char** argv);

// The whole /N run; the process's exit status.
int RunChangeAndExit(CommandLine commandLine, int argc, char** argv);
