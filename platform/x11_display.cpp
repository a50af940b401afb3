// The one X display the layer's windows live on: opening it, what every window
// is made with, its X error handling, and the reasons a start that opens no
// window gives on standard error.
#include <X11/Xlib.h>
#include <errno.h>
#include <stdio.h>

#include "platform/x11_state.h"

static Display* display = nullptr;
static int screen = 0;
static Atom wm_protocols_atom = 0;
static X11WindowSetup window_setup{};

static XErrorHandler default_error_handler = nullptr;
static bool trapping_errors = false;
static XErrorEvent trapped_error{};

static bool IsGoneWindowError(const XErrorEvent& error)
{
    return error.error_code == BadWindow || error.error_code == BadDrawable || GlxIsGoneDrawableError(error);
}

// Installed for the whole run when the display opens.
static int OnXError(Display* failed, XErrorEvent* error)
{
    if (trapping_errors) {
        if (trapped_error.error_code == 0)
            trapped_error = *error;
        return 0;
    }
    // NOTE: on Windows only its owner destroys a window, but here any X client
    // may; requests on it fail until its DestroyNotify is read, and that failure
    // must not end the run.
    if (IsGoneWindowError(*error))
        return 0;
    // Any other error ends the run with Xlib's own message, as it did before.
    return default_error_handler ? default_error_handler(failed, error) : 0;
}

void X11BeginErrorTrap()
{
    XSync(display, False);
    trapped_error = XErrorEvent{};
    trapping_errors = true;
}

int X11EndErrorTrap()
{
    XSync(display, False);
    trapping_errors = false;
    return trapped_error.error_code;
}

// One line on standard error, so that a start that opens no window is never
// silent; standard output is the program's own.
static void SayWhy(const char* what)
{
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
}

void X11SayTrappedError(const char* request_name)
{
    char error_text[128] = "";
    XGetErrorText(display, trapped_error.error_code, error_text, sizeof error_text);
    char why[512];
    snprintf(why, sizeof why, "%s on display \"%s\" failed: X error %d (%s), request %d.%d", request_name,
             DisplayString(display), trapped_error.error_code, error_text, trapped_error.request_code,
             trapped_error.minor_code);
    SayWhy(why);
}

Display* X11Display()
{
    return display;
}
int X11Screen()
{
    return screen;
}
VisualID X11WindowVisual()
{
    return window_setup.visual ? XVisualIDFromVisual(window_setup.visual) : 0;
}

bool X11IsDeleteWindowRequest(const XClientMessageEvent& message)
{
    return message.message_type == wm_protocols_atom && (Atom)message.data.l[0] == window_setup.wm_delete_window;
}

const X11WindowSetup* X11OpenDisplay()
{
    if (display)
        return &window_setup;
    Display* opened = XOpenDisplay(nullptr);
    if (!opened) {
        char why[512];
        const char* name = XDisplayName(nullptr);
        if (!name || !*name)
            snprintf(why, sizeof why, "cannot open the X display: DISPLAY is not set");
        else
            snprintf(why, sizeof why, "cannot open X display \"%s\": the connection was refused or closed", name);
        SayWhy(why);
        return nullptr;
    }
    display = opened;
    default_error_handler = XSetErrorHandler(OnXError);
    screen = DefaultScreen(display);
    wm_protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
    window_setup.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    window_setup.net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    window_setup.utf8_string = XInternAtom(display, "UTF8_STRING", False);
    X11OpenKeyboard(display);
    GlxOpenDisplay(display);
    window_setup.visual = GlxPickWindowVisual(display, screen, &window_setup.depth);
    if (!window_setup.visual) {
        window_setup.visual = DefaultVisual(display, screen);
        window_setup.depth = DefaultDepth(display, screen);
    }
    window_setup.colormap = XCreateColormap(display, RootWindow(display, screen), window_setup.visual, AllocNone);
    return &window_setup;
}
