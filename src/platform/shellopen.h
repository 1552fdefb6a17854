#pragma once

// Opens a file in the program the desktop associates with its type, through
// xdg-open started as a child process with the path as its one argument
// (never through a shell, so no file name can change the command). The path
// goes to the child as the bytes it is.

#include <functional>
#include <string>

class QObject;

namespace platform {

enum class OpenResult {
    Started,      // xdg-open runs; a later failure comes to the callback
    Done,         // xdg-open ended with success
    FileMissing,  // the file is not there (found before starting, or xdg-open's 2)
    NoHandler,    // no program for the file's type (xdg-open's 3, or no xdg-open)
    ActionFailed, // the program was found but failed (xdg-open's 4)
    OutOfMemory,  // the child could not be started for lack of memory
    AccessDenied, // the child could not be started: permission denied
    Unknown,      // any other ending
};

// What an exit status of xdg-open means.
OpenResult OpenResultFromExitCode(int code);

// Starts xdg-open for the file. Returns Started, or the failure found before
// anything ran. With Started, finished is called once from the event loop
// when xdg-open ends (which, for some desktops, is when the program it
// started ends), unless context is destroyed first.
OpenResult OpenWithDesktop(const std::string& path, QObject* context,
                           std::function<void(OpenResult)> finished);

} // namespace platform
