#pragma once

// The window program lives in a module of its own, loaded only when
// something is to be shown: the executable links no GUI library, so a
// start that shows nothing (a /N change, a remote command) does not pay
// for loading one. It is looked for next to the executable (a build
// folder) and in the program's private library folder of an installed tree.

#include <string>

// What the module exports; nothing else of it is visible.
extern "C" {
// The whole window program; the process's exit status.
int Tavrel32WindowMain(int argc, char** argv);
}

namespace windowmodule {

// Loads the program's module `file` from where the window module is looked
// for; null with the reason in *error (naming it as `what`) when it cannot.
void* OpenModule(const char* file, const char* what, std::string* error);

// The module's entry `name`, the module loaded on the first call; null with
// the reason in *error when it cannot be loaded.
void* Entry(const char* name, std::string* error);

template <typename F> F* EntryAs(const char* name, std::string* error)
{
    return reinterpret_cast<F*>(Entry(name, error));
}

// Runs the window program in this process; status 1, with the reason on
// stderr, when its module cannot be loaded.
int RunWindowProgram(int argc, char** argv);

} // namespace windowmodule
