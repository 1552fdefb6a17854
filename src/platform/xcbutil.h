#pragma once

// Small xcb steps that several X11 back ends share. Only back-end files
// include this header.

#include <xcb/xcb.h>

#include <vector>

namespace platform::xcbutil {

// The atom of a name; XCB_ATOM_NONE when the server has none (with
// onlyIfExists) or cannot answer.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = false);

// The children of a window, bottom to top.
std::vector<xcb_window_t> ChildWindows(xcb_connection_t* c, xcb_window_t w);

// A window whose _NET_WM_WINDOW_TYPE holds `wanted`, and the top-level
// window it is or sits in.
struct TypedWindow {
    xcb_window_t window;
    xcb_window_t top;
};

// The windows of type `wanted` in stacking order: top-level ones, and under a
// reparenting window manager the clients inside its frames.
std::vector<TypedWindow> WindowsOfType(xcb_connection_t* c, xcb_window_t root, xcb_atom_t typeAtom,
                                       xcb_atom_t wanted);

} // namespace platform::xcbutil
