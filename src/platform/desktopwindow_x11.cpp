#include "platform/desktopwindow.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w)
{
    std::vector<xcb_window_t> out;
    if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(r);
        out.assign(kids, kids + xcb_query_tree_children_length(r));
        std::free(r);
    }
    return out;
}

// The raw bytes of a property, empty when it is missing.
std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr);
    std::string out;
    if (r && r->format != 0)
        out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   static_cast<size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return out;
}

struct Atoms {
    xcb_atom_t type, desktop, pid;
};

bool IsDesktop(xcb_connection_t* c, const Atoms& a, xcb_window_t w)
{
    const std::string types = Property(c, w, a.type, XCB_ATOM_ATOM);
    for (size_t i = 0; i + 4 <= types.size(); i += 4) {
        xcb_atom_t t;
        std::memcpy(&t, types.data() + i, 4);
        if (t == a.desktop)
            return true;
    }
    return false;
}

std::string ProgramOf(xcb_connection_t* c, const Atoms& a, xcb_window_t w, long* pidOut)
{
    const std::string pidBytes = Property(c, w, a.pid, XCB_ATOM_CARDINAL);
    if (pidBytes.size() == 4) {
        uint32_t pid;
        std::memcpy(&pid, pidBytes.data(), 4);
        *pidOut = pid;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (comm && std::getline(comm, name) && !name.empty())
            return name;
    }
    // "instance\0class\0"
    const std::string cls = Property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const size_t nul = cls.find('\0');
    if (nul != std::string::npos && nul + 1 < cls.size())
        return cls.substr(nul + 1, cls.find('\0', nul + 1) - nul - 1);
    return cls.substr(0, nul);
}

} // namespace

std::optional<DesktopWindowInfo> FindDesktopWindow()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return std::nullopt;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::optional<DesktopWindowInfo> found;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const Atoms a{Atom(c, "_NET_WM_WINDOW_TYPE"), Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"),
                      Atom(c, "_NET_WM_PID")};
        if (a.type != XCB_ATOM_NONE && a.desktop != XCB_ATOM_NONE) {
            // A desktop program may lay one window over each monitor: they
            // cover the screen together. The first one names the program.
            uint64_t covered = 0;
            for (xcb_window_t top : Children(c, screen->root)) {
                std::vector<xcb_window_t> candidates{top};
                for (xcb_window_t inner : Children(c, top))
                    candidates.push_back(inner);
                for (xcb_window_t w : candidates) {
                    if (!IsDesktop(c, a, w))
                        continue;
                    long pid = 0;
                    const std::string program = ProgramOf(c, a, w, &pid);
                    if (pid == static_cast<long>(::getpid()))
                        continue;
                    if (!found)
                        found = DesktopWindowInfo{program, false};
                    xcb_get_window_attributes_reply_t* attr = xcb_get_window_attributes_reply(
                        c, xcb_get_window_attributes(c, top), nullptr);
                    xcb_get_geometry_reply_t* geo =
                        xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
                    if (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE && geo)
                        covered += uint64_t(geo->width) * geo->height;
                    std::free(attr);
                    std::free(geo);
                    break;
                }
            }
            if (found)
                found->covers =
                    covered >= uint64_t(screen->width_in_pixels) * screen->height_in_pixels;
        }
    }
    xcb_disconnect(c);
    return found;
}

bool DesktopWindowDrawsWallpaper(const std::string& program)
{
    // nemo-desktop is not one: Cinnamon's wallpaper is on the root window.
    static const char* const kPrograms[] = {"plasmashell", "pcmanfm",  "pcmanfm-qt", "xfdesktop",
                                            "caja",        "nautilus", "spacefm"};
    for (const char* p : kPrograms)
        if (program == p)
            return true;
    return false;
}

} // namespace platform
