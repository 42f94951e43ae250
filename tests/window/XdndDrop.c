/* Drops files on the window under a screen point, as a file manager does:
 * the source side of the XDND protocol (enter, position, drop), serving the
 * file list as text/uri-list when the target asks for it.
 *
 * Usage: nq_xdnd_drop X Y FILE...
 * Exit status: 0 dropped and finished, 3 the target refused the drop (at once
 * or when it was made),
 * 4 no window there takes drops, 1 any other failure. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static Display* display;
static Window source;
static Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
static char* uris;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The top-level window under the point that announces XDND, or None. */
static Window Target(int x, int y) {
    Window root = DefaultRootWindow(display), window = root, child = None;
    int wx, wy;
    while (XTranslateCoordinates(display, root, window, x, y, &wx, &wy, &child) && child) {
        window = child;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = NULL;
        if (XGetWindowProperty(display, window, aware, 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            XFree(data);
            if (type != None)
                return window;
        }
    }
    return None;
}

static void Send(Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

/* Hands the file list to a target that asks for it. */
static void Serve(XSelectionRequestEvent* request) {
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;
    if (request->target == uriList) {
        Atom property = request->property != None ? request->property : request->target;
        XChangeProperty(display, request->requestor, property, uriList, 8, PropModeReplace,
                        (unsigned char*)uris, (int)strlen(uris));
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* Waits for a client message of that type from the target, serving data
 * requests meanwhile; 0 when none came in time. */
static int Await(Atom type, XEvent* out, double seconds) {
    const double end = Now() + seconds;
    const int fd = ConnectionNumber(display);
    while (Now() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
                Serve(&event.xselectionrequest);
            else if (event.type == ClientMessage && event.xclient.message_type == type) {
                *out = event;
                return 1;
            }
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval wait = {0, 20000};
        select(fd + 1, &fds, NULL, NULL, &wait);
    }
    return 0;
}

/* A server time stamp: the time of a property change on our own window. */
static Time ServerTime(void) {
    XEvent event;
    XChangeProperty(display, source, XA_WM_NAME, XA_STRING, 8, PropModeAppend, NULL, 0);
    XFlush(display);
    do
        XWindowEvent(display, source, PropertyChangeMask, &event);
    while (event.type != PropertyNotify);
    return event.xproperty.time;
}

static char* FileUris(int count, char** files) {
    size_t size = 1;
    for (int i = 0; i < count; ++i)
        size += 3 * strlen(files[i]) + 16;
    char* out = calloc(size, 1);
    char* p = out;
    for (int i = 0; i < count; ++i) {
        p += sprintf(p, "file://");
        for (const unsigned char* c = (const unsigned char*)files[i]; *c; ++c) {
            if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                strchr("/-_.~", *c))
                *p++ = (char)*c;
            else
                p += sprintf(p, "%%%02X", *c);
        }
        p += sprintf(p, "\r\n");
    }
    return out;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: nq_xdnd_drop X Y FILE...\n");
        return 1;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "nq_xdnd_drop: cannot open the display\n");
        return 1;
    }
    aware = XInternAtom(display, "XdndAware", False);
    enter = XInternAtom(display, "XdndEnter", False);
    position = XInternAtom(display, "XdndPosition", False);
    status = XInternAtom(display, "XdndStatus", False);
    drop = XInternAtom(display, "XdndDrop", False);
    finished = XInternAtom(display, "XdndFinished", False);
    selection = XInternAtom(display, "XdndSelection", False);
    actionCopy = XInternAtom(display, "XdndActionCopy", False);
    uriList = XInternAtom(display, "text/uri-list", False);
    uris = FileUris(argc - 3, argv + 3);

    source = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    const Window target = Target(x, y);
    if (target == None) {
        fprintf(stderr, "nq_xdnd_drop: no window at %d,%d takes drops\n", x, y);
        return 4;
    }
    const Time time = ServerTime();
    XSetSelectionOwner(display, selection, source, time);

    XEvent reply;
    Send(target, enter, 5L << 24, (long)uriList, 0, 0);
    Send(target, position, 0, ((long)x << 16) | (y & 0xffff), (long)time, (long)actionCopy);
    if (!Await(status, &reply, 10.0)) {
        fprintf(stderr, "nq_xdnd_drop: the target did not answer\n");
        return 1;
    }
    if (!(reply.xclient.data.l[1] & 1)) {
        fprintf(stderr, "nq_xdnd_drop: the target refuses the drop\n");
        Send(target, XInternAtom(display, "XdndLeave", False), 0, 0, 0, 0);
        XSync(display, False);
        return 3;
    }
    Send(target, drop, 0, (long)time, 0, 0);
    if (!Await(finished, &reply, 10.0)) {
        fprintf(stderr, "nq_xdnd_drop: the drop did not finish\n");
        return 1;
    }
    /* A target may take the drop and then report that it failed. */
    if (!(reply.xclient.data.l[1] & 1)) {
        fprintf(stderr, "nq_xdnd_drop: the target refused the drop when it was made\n");
        return 3;
    }
    XDestroyWindow(display, source);
    XCloseDisplay(display);
    free(uris);
    return 0;
}
