#include "platform/xcbutil.h"

#include <cstdlib>
#include <cstring>

namespace platform::xcbutil {

namespace {

bool HasType(xcb_connection_t* c, xcb_window_t w, xcb_atom_t typeAtom, xcb_atom_t wanted)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool yes = false;
    if (r && r->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < n && !yes; ++i)
            yes = atoms[i] == wanted;
    }
    std::free(r);
    return yes;
}

} // namespace

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

std::vector<xcb_window_t> ChildWindows(xcb_connection_t* c, xcb_window_t w)
{
    std::vector<xcb_window_t> out;
    if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(r);
        out.assign(kids, kids + xcb_query_tree_children_length(r));
        std::free(r);
    }
    return out;
}

std::vector<TypedWindow> WindowsOfType(xcb_connection_t* c, xcb_window_t root, xcb_atom_t typeAtom,
                                       xcb_atom_t wanted)
{
    std::vector<TypedWindow> found;
    if (typeAtom == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return found;
    for (xcb_window_t top : ChildWindows(c, root)) {
        if (HasType(c, top, typeAtom, wanted)) {
            found.push_back({top, top});
            continue;
        }
        for (xcb_window_t inner : ChildWindows(c, top))
            if (HasType(c, inner, typeAtom, wanted))
                found.push_back({inner, top});
    }
    return found;
}

} // namespace platform::xcbutil
