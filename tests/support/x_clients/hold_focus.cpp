// Another program the user types into: opens a small window outside the ZUNA
// window, gives it the keyboard focus, prints its id, then a line "press KEYSYM"
// for every key pressed in it, until killed. Usage: hold_focus
#include <X11/Xlib.h>
#include <stdio.h>

int main()
{
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "hold_focus: no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, 1400, 800, 100, 100, 0, 0, 0);
    XStoreName(display, window, "HOLD FOCUS");
    XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
    XMapRaised(display, window);
    // Focus can only be given to a viewable window
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    printf("%lu\n", (unsigned long)window);
    fflush(stdout);
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
            printf("press %s\n", name != NULL ? name : "?");
            fflush(stdout);
        }
    }
}
