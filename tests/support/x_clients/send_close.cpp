// Sends a window what a window manager's close button sends: a WM_DELETE_WINDOW
// client message. Usage: send_close WINDOW_ID
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: send_close WINDOW_ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "send_close: no X display\n");
        return 2;
    }
    // Base 0 lets the id be decimal or 0x-prefixed hex: 0x1a and 26 name the same window.
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window, whatever events
    // it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Waits until the server has handled the send, so a bad window id raises its X error here,
    // where Xlib's default handler exits non-zero before the return of 0.
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
