/* Starts a program and tells how long it took to put its first managed window on screen: the
 * milliseconds from just before the start to the MapNotify (seen on the root window) of the
 * first mapped window that belongs to the program's process, directly or through the frame the
 * window manager put round it. With --key, it then waits a second, presses the keys with
 * xdotool and tells the milliseconds to the mapping of the program's window named --name.
 *
 *   map-watch [--key KEYS --name NAME] -- PROGRAM [ARGUMENTS...]
 *
 * Prints "map <ms>" and, with --key, "key <ms>"; exits non-zero when a window did not come
 * within 20 s. The program is ended with SIGTERM afterwards. */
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
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c)))
            free(e);
        double pressed = now_ms();
        pid_t key = fork();
        if (key == 0) {
            execlp("xdotool", "xdotool", "key", keys, (char*)NULL);
            _exit(127);
        }
        double shown = wait_for_map(pid, name);
        waitpid(key, NULL, 0);
        if (shown < 0) {
            fprintf(stderr, "map-watch: no window named %s within 20 s\n", name ? name : "");
            status = 1;
        } else {
            printf("key %.1f\n", shown - pressed);
        }
    }
    fflush(stdout);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    xcb_disconnect(c);
    return status;
}
