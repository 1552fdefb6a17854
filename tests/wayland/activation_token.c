/* Asks the compositor for an activation token, as a launcher does before it
 * starts a program, and prints it on stdout. With --surface it first maps a
 * small window of its own and waits until it has the keyboard, so the token
 * carries that surface and the serial of the focus: compositors that only
 * grant a token to the focused client want that.
 * Exit status: 0 with a token printed, 1 when the compositor has no
 * xdg_activation_v1 or the connection failed. */

#define _GNU_SOURCE
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

/* Handed to the listeners as their data pointer. The callbacks fill it in while main dispatches
   events, and main's loops watch configured, focused and token. It starts zeroed, so a global the
   compositor does not offer stays NULL. */
struct state {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct wl_keyboard* keyboard;
    struct xdg_wm_base* wm_base;
    struct xdg_activation_v1* activation;
    struct wl_surface* surface;
    int configured;
    int focused;
    uint32_t serial;
    char* token;
};

/* Runs for each global the compositor announces. Binding at version 1 works with whatever version
   is offered, and keeps newer events away: keyboard_listener has no handler for repeat_info, which
   came with a later version. With several seats the first one is kept. */
static void registry_global(void* data, struct wl_registry* registry, uint32_t name,
                            const char* interface, uint32_t version)
{
    struct state* s = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        s->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        s->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        s->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

/* Empty but present, like the unused keyboard handlers below: libwayland aborts when an event
   arrives whose handler is NULL. */
static void registry_remove(void* data, struct wl_registry* registry, uint32_t name) {}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

/* The pong must carry the ping's serial, or the compositor may take the client for hung. */
static void wm_base_ping(void* data, struct xdg_wm_base* base, uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {wm_base_ping};

/* The acknowledgement has to go out before the commit that attaches the first buffer. Setting
   configured then lets main go on to that step. */
static void surface_configure(void* data, struct xdg_surface* surface, uint32_t serial)
{
    struct state* s = data;
    xdg_surface_ack_configure(surface, serial);
    s->configured = 1;
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

/* The descriptor belongs to the receiver, so it is closed even though the keymap is not used. */
static void keyboard_keymap(void* data, struct wl_keyboard* k, uint32_t format, int32_t fd,
                            uint32_t size)
{
    close(fd);
}

/* The surface is not compared, as this client creates only one. The serial is kept because the
   token request later quotes it as proof of the focus. */
static void keyboard_enter(void* data, struct wl_keyboard* k, uint32_t serial,
                           struct wl_surface* surface, struct wl_array* keys)
{
    struct state* s = data;
    s->focused = 1;
    s->serial = serial;
}

static void keyboard_leave(void* data, struct wl_keyboard* k, uint32_t serial,
                           struct wl_surface* surface)
{}

static void keyboard_key(void* data, struct wl_keyboard* k, uint32_t serial, uint32_t time,
                         uint32_t key, uint32_t state)
{}

static void keyboard_modifiers(void* data, struct wl_keyboard* k, uint32_t serial, uint32_t dep,
                               uint32_t lat, uint32_t lock, uint32_t group)
{}

static const struct wl_keyboard_listener keyboard_listener = {
    keyboard_keymap, keyboard_enter, keyboard_leave, keyboard_key, keyboard_modifiers};

/* The text is only valid during the callback, so main needs its own copy. */
static void token_done(void* data, struct xdg_activation_token_v1* token, const char* text)
{
    struct state* s = data;
    s->token = strdup(text);
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

/* A 64x64 white buffer, enough for the compositor to map the window. */
static struct wl_buffer* white_buffer(struct wl_shm* shm)
{
    /* Four bytes a pixel: a stride of 256 bytes and 16384 bytes in all. */
    const int w = 64, h = 64, stride = w * 4, size = stride * h;
    /* An anonymous file whose descriptor can be passed to the compositor. It starts empty, so
       ftruncate must size it before the mapping is written to. */
    int fd = memfd_create("activation-token", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) < 0)
        return NULL;
    void* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return NULL;
    }
    /* With all bits set the pixels are white whatever the byte order, and XRGB8888 ignores the
       fourth byte. */
    memset(pixels, 0xff, size);
    /* The pixels stay in the file after the mapping is gone. */
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
    /* The buffer keeps the pool's memory alive on the compositor's side, and libwayland duplicated
       the descriptor when the request was queued, so both can be let go here. */
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

int main(int argc, char** argv)
{
    const int withSurface = argc > 1 && strcmp(argv[1], "--surface") == 0;
    struct state s = {0};
    /* NULL takes the display name from WAYLAND_DISPLAY, which the sway test sets in the
       environment it builds. */
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "activation_token: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &s);
    /* Globals arrive as events, so the fields of s mean nothing until this returns. */
    wl_display_roundtrip(display);
    if (!s.activation) {
        fprintf(stderr, "activation_token: the compositor has no xdg_activation_v1\n");
        return 1;
    }

    if (withSurface) {
        if (!s.compositor || !s.shm || !s.wm_base || !s.seat) {
            fprintf(stderr, "activation_token: the compositor lacks a shell, shm or seat\n");
            return 1;
        }
        xdg_wm_base_add_listener(s.wm_base, &wm_base_listener, &s);
        s.keyboard = wl_seat_get_keyboard(s.seat);
        /* Added before the window exists, so the enter event cannot be missed. */
        wl_keyboard_add_listener(s.keyboard, &keyboard_listener, &s);
        s.surface = wl_compositor_create_surface(s.compositor);
        struct xdg_surface* xs = xdg_wm_base_get_xdg_surface(s.wm_base, s.surface);
        xdg_surface_add_listener(xs, &surface_listener, &s);
        struct xdg_toplevel* top = xdg_surface_get_toplevel(xs);
        xdg_toplevel_set_title(top, "activation-token");
        /* This first commit carries no buffer: xdg-shell wants it to trigger the configure event,
           and attaching a buffer before that is a protocol error. */
        wl_surface_commit(s.surface);
        /* Dispatch sends queued requests and blocks for events. On a lost connection it returns -1
           and the loop ends; the later loops end likewise, and the check for a missing token
           reports it. */
        while (!s.configured && wl_display_dispatch(display) != -1) {
        }
        struct wl_buffer* buffer = white_buffer(s.shm);
        if (!buffer) {
            fprintf(stderr, "activation_token: no shared memory for the window\n");
            return 1;
        }
        /* Attaching and committing the buffer maps the window, without which it could not get the
           keyboard. */
        wl_surface_attach(s.surface, buffer, 0, 0);
        wl_surface_commit(s.surface);
        while (!s.focused && wl_display_dispatch(display) != -1) {
        }
    }

    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(s.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &s);
    /* Serial and surface must be set before the commit below, which completes the request. Without
       --surface neither is sent, and that is how the sway test runs this program. */
    if (withSurface) {
        xdg_activation_token_v1_set_serial(token, s.serial, s.seat);
        xdg_activation_token_v1_set_surface(token, s.surface);
    }
    xdg_activation_token_v1_commit(token);
    while (!s.token && wl_display_dispatch(display) != -1) {
    }
    if (!s.token) {
        fprintf(stderr, "activation_token: the connection ended before a token came\n");
        return 1;
    }
    /* The sway test strips the newline before it passes the token on. */
    printf("%s\n", s.token);
    fflush(stdout);
    wl_display_disconnect(display);
    return 0;
}
