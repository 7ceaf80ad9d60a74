/* Starts a program and tells how long it took to put its first managed window on screen: the
 * milliseconds from just before the start to the MapNotify (seen on the root window) of the
 * first mapped window that belongs to the program's process, directly or through the frame the
 * window manager put round it. With --key, it then waits a second, presses the keys with
 * xdotool and tells the moment (CLOCK_MONOTONIC, ms) it heard of the server's taking the last
 * key press (an XInput 2 raw event, so xdotool's own start does not count) and the
 * milliseconds from there to the mapping of the program's window named --name. The program's
 * output goes where this watcher's goes.
 *
 *   map-watch [--key KEYS --name NAME] -- PROGRAM [ARGUMENTS...]
 *
 * Prints "map <ms>" and, with --key, "pressed <clock ms>" and "keymap <ms>"; exits non-zero
 * when a window did not come within 20 s. The program is ended with SIGTERM afterwards, half a
 * second after the window named --name was mapped. */
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

static xcb_connection_t* c;
static xcb_atom_t pidAtom, nameAtom, utf8Atom;

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static int pid_of(xcb_window_t w)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), NULL);
    int pid = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
        pid = (int)*(uint32_t*)xcb_get_property_value(r);
    free(r);
    return pid;
}

static int named(xcb_window_t w, const char* name)
{
    if (!name)
        return 1;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, nameAtom, utf8Atom, 0, 256), NULL);
    int same = 0;
    if (r) {
        int n = xcb_get_property_value_length(r);
        same = n == (int)strlen(name) && memcmp(xcb_get_property_value(r), name, n) == 0;
    }
    free(r);
    return same;
}

/* Whether `w` or a window up to three levels under it is the program's (and named so). */
static int ours(xcb_window_t w, int pid, const char* name, int depth)
{
    if (pid_of(w) == pid && named(w, name))
        return 1;
    if (depth == 0)
        return 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), NULL);
    int found = 0;
    if (tree) {
        xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = ours(kids[i], pid, name, depth - 1);
    }
    free(tree);
    return found;
}

/* The server's raw key presses, whoever grabbed the key (XInput 2.2). */
static uint8_t inputOpcode;

static int raw_keys_start(xcb_window_t root)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, &xcb_input_id);
    if (!data || !data->present)
        return 0;
    inputOpcode = data->major_opcode;
    xcb_input_xi_query_version_reply_t* v =
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), NULL);
    int ok = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 1));
    free(v);
    if (!ok)
        return 0;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    xcb_input_xi_select_events(c, root, 1, &select.head);
    return 1;
}

/* Waits for the window of `pid` named `name` to be mapped after a key press. Gives the moments
 * this watcher heard of the last raw key press before the mapping and of the mapping; returns 0
 * when the window did not come within 20 s. */
static int wait_for_key_map(int pid, const char* name, double* pressed, double* mapped)
{
    *pressed = 0;
    double deadline = now_ms() + 20000;
    for (;;) {
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_GE_GENERIC) {
                xcb_ge_generic_event_t* g = (xcb_ge_generic_event_t*)e;
                if (g->extension == inputOpcode && g->event_type == XCB_INPUT_RAW_KEY_PRESS)
                    *pressed = now_ms();
            } else if (type == XCB_MAP_NOTIFY && *pressed > 0) {
                double at = now_ms();
                xcb_map_notify_event_t* m = (xcb_map_notify_event_t*)e;
                if (!m->override_redirect && ours(m->window, pid, name, 3)) {
                    *mapped = at;
                    free(e);
                    return 1;
                }
            }
            free(e);
        }
        if (xcb_connection_has_error(c))
            return 0;
        double wait = deadline - now_ms();
        if (wait <= 0)
            return 0;
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, (int)wait);
    }
}

/* Waits for the mapping of a window of `pid` (named `name` when given); its time, or -1. */
static double wait_for_map(int pid, const char* name)
{
    double deadline = now_ms() + 20000;
    for (;;) {
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                double at = now_ms();
                xcb_map_notify_event_t* m = (xcb_map_notify_event_t*)e;
                int hit = !m->override_redirect && ours(m->window, pid, name, 3);
                free(e);
                if (hit)
                    return at;
                continue;
            }
            free(e);
        }
        if (xcb_connection_has_error(c))
            return -1;
        double left = deadline - now_ms();
        if (left <= 0)
            return -1;
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, (int)left);
    }
}

int main(int argc, char** argv)
{
    const char* keys = NULL;
    const char* name = NULL;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (!strcmp(argv[i], "--key") && i + 1 < argc)
            keys = argv[++i];
        else if (!strcmp(argv[i], "--name") && i + 1 < argc)
            name = argv[++i];
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "usage: map-watch [--key KEYS --name NAME] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "map-watch: no X server\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    pidAtom = atom("_NET_WM_PID");
    nameAtom = atom("_NET_WM_NAME");
    utf8Atom = atom("UTF8_STRING");
    xcb_flush(c);

    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[i + 1], argv + i + 1);
        _exit(127);
    }
    double mapped = wait_for_map(pid, NULL);
    int status = 0;
    if (mapped < 0) {
        fprintf(stderr, "map-watch: no window within 20 s\n");
        status = 1;
    } else {
        printf("map %.1f\n", mapped - start);
    }
    if (status == 0 && keys) {
        usleep(1000 * 1000);
        if (!raw_keys_start(screen->root)) {
            fprintf(stderr, "map-watch: the X server lacks XInput 2.1\n");
            status = 1;
        }
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c)))
            free(e);
        double pressed = 0, shown = 0;
        pid_t key = status ? -1 : fork();
        if (key == 0) {
            execlp("xdotool", "xdotool", "key", keys, (char*)NULL);
            _exit(127);
        }
        const int found = key > 0 && wait_for_key_map(pid, name, &pressed, &shown);
        if (key > 0)
            waitpid(key, NULL, 0);
        if (!found) {
            fprintf(stderr, "map-watch: no window named %s within 20 s\n", name ? name : "");
            status = 1;
        } else {
            printf("pressed %.3f\nkeymap %.1f\n", pressed, shown - pressed);
            /* The program's own report of its first paint comes after the mapping. */
            fflush(stdout);
            usleep(500 * 1000);
        }
    }
    fflush(stdout);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    xcb_disconnect(c);
    return status;
}
