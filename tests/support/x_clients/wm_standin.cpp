// A window manager stand-in that takes every map request and never grants one:
// `wm_standin drop` leaves the window unmapped for ever, `wm_standin destroy`
// destroys the window instead of mapping it. Prints "ready" once it holds the
// root window's redirection, then runs until it is killed.
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static bool redirect_refused = false;

static int OnError(Display*, XErrorEvent* error)
{
    // BadAccess on the root's redirection: another window manager runs
    if (error->error_code == BadAccess)
        redirect_refused = true;
    return 0;
}

int main(int argc, char** argv)
{
    bool destroy = argc == 2 && strcmp(argv[1], "destroy") == 0;
    if (argc != 2 || (!destroy && strcmp(argv[1], "drop") != 0)) {
        fprintf(stderr, "usage: wm_standin drop|destroy\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "wm_standin: no X display\n");
        return 2;
    }
    XSetErrorHandler(OnError);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (redirect_refused) {
        fprintf(stderr, "wm_standin: another window manager runs\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            printf("map request for 0x%lx\n", event.xmaprequest.window);
            fflush(stdout);
            if (destroy) {
                XDestroyWindow(display, event.xmaprequest.window);
                XSync(display, False);
            }
        } else if (event.type == ConfigureRequest) {
            // Granted as asked, as a window manager that never maps would still do
            XWindowChanges changes{};
            changes.x = event.xconfigurerequest.x;
            changes.y = event.xconfigurerequest.y;
            changes.width = event.xconfigurerequest.width;
            changes.height = event.xconfigurerequest.height;
            changes.border_width = event.xconfigurerequest.border_width;
            changes.sibling = event.xconfigurerequest.above;
            changes.stack_mode = event.xconfigurerequest.detail;
            XConfigureWindow(display, event.xconfigurerequest.window, (unsigned)event.xconfigurerequest.value_mask,
                             &changes);
        }
    }
}
