#include "platform/screendepth.h"

#include <xcb/xcb.h>

namespace platform {

int PrimaryScreenDepth()
{
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    int depth = 24;
    if (!xcb_connection_has_error(conn)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; it.rem && i < screenNumber; ++i)
            xcb_screen_next(&it);
        if (it.rem && it.data->root_depth > 0)
            depth = it.data->root_depth;
    }
    xcb_disconnect(conn);
    return depth;
}

} // namespace platform
