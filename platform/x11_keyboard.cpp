// The keyboard: X keycodes as Windows virtual keys, key events as key messages,
// and GetAsyncKeyState over the whole display.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cstring>
#include <thread>

#include "platform/x11_state.h"

// A key the layer knows: its X keysym and Windows virtual key.
struct KeyName {
    KeySym keysym;
    UINT vk;
};

static const KeyName KEY_NAMES[] = {
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_BackSpace, VK_BACK},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_F1, VK_F1},
    {XK_F2, VK_F2},
    {XK_F3, VK_F3},
    {XK_F4, VK_F4},
    {XK_F5, VK_F5},
    {XK_F6, VK_F6},
    {XK_F7, VK_F7},
    {XK_F8, VK_F8},
    {XK_F9, VK_F9},
    {XK_F10, VK_F10},
    {XK_F11, VK_F11},
    {XK_F12, VK_F12},
    {XK_period, VK_OEM_PERIOD},
    {XK_comma, VK_OEM_COMMA},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_Home, VK_HOME},
};

// Per X keycode, the virtual key it produces (0 if none).
static UINT vk_of_keycode[256];
// Per virtual key: held now (for the previous-state bit), and the character its
// last press produced (for TranslateMessage).
static bool vk_held[256];
static unsigned char vk_char[256];
// Per virtual key: pressed anywhere on the display since GetAsyncKeyState last
// asked about it.
static bool vk_pressed_since[256];
// The XInput extension's opcode once raw key presses are watched, 0 if they
// cannot be (GetAsyncKeyState then sees only what is down when it asks).
static int xi_opcode = 0;

// The thread that opened the display; every other thread reads keys on a connection of its own
static std::thread::id layer_thread;

static UINT VkFromKeysym(KeySym keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return 'A' + (UINT)(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return 'A' + (UINT)(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return '0' + (UINT)(keysym - XK_0);
    for (const KeyName& key : KEY_NAMES) {
        if (key.keysym == keysym)
            return key.vk;
    }
    return 0;
}

// Fills vk_of_keycode from the first (unshifted) keysym of every keycode, so that
// key events and GetAsyncKeyState agree on what a keycode is.
static void LoadKeyboardMap(Display* display)
{
    std::memset(vk_of_keycode, 0, sizeof vk_of_keycode);
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    int per_keycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(display, (KeyCode)min_keycode, max_keycode - min_keycode + 1, &per_keycode);
    if (!keysyms)
        return;
    for (int keycode = min_keycode; keycode <= max_keycode && keycode < 256; ++keycode) {
        vk_of_keycode[keycode] = VkFromKeysym(keysyms[(keycode - min_keycode) * per_keycode]);
    }
    XFree(keysyms);
}

// Raw key presses come from the devices themselves, whichever window has the
// focus; they are selected on the root window.
static void WatchRawKeyPresses(Display* display)
{
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base))
        return;
    // 2.1 and later deliver raw events even while another client grabs the keyboard.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2)
        return;
    unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {0};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{};
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    X11BeginErrorTrap();
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    if (X11EndErrorTrap() != 0)
        return;
    xi_opcode = opcode;
}

void X11OpenKeyboard(Display* display)
{
    // Held keys then repeat as presses only, as on Windows, instead of
    // release/press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    LoadKeyboardMap(display);
    WatchRawKeyPresses(display);
    layer_thread = std::this_thread::get_id();
}

// NOTE: no scan code and no extended-key bit (bits 16-24 stay 0): nothing the
// programs call reads them.
static LPARAM KeyLParam(bool alt, bool was_down, bool released)
{
    DWORD bits = 1u;
    if (alt)
        bits |= 1u << 29;
    if (was_down)
        bits |= 1u << 30;
    if (released)
        bits |= 1u << 31;
    return (LPARAM)bits;
}

void X11OnKey(XKeyEvent& key, bool pressed)
{
    WindowRecord* window = X11FindXWindow(key.window);
    if (!window || key.keycode >= 256)
        return;
    UINT vk = vk_of_keycode[key.keycode];
    if (vk == 0)
        return;
    if (pressed) {
        char text[8] = {0};
        KeySym typed = 0;
        int length = XLookupString(&key, text, sizeof text, &typed, nullptr);
        vk_char[vk] = length == 1 ? (unsigned char)text[0] : 0;
    }
    bool alt = (key.state & Mod1Mask) != 0 || (pressed && vk == VK_MENU);
    // F10 is the menu key: Windows reports it as a system key even without Alt.
    bool system_key = alt || vk == VK_F10;
    UINT message = pressed ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system_key ? WM_SYSKEYUP : WM_KEYUP);
    POINT pt{key.x_root, key.y_root};
    X11PostMessage(window, message, vk, KeyLParam(alt, pressed ? vk_held[vk] : true, !pressed), pt);
    vk_held[vk] = pressed;
}

void X11OnFocusOut()
{
    // Releases that happen elsewhere never reach us.
    std::memset(vk_held, 0, sizeof vk_held);
}

void X11OnKeyboardMapping(XMappingEvent& mapping)
{
    if (mapping.request == MappingKeyboard) {
        XRefreshKeyboardMapping(&mapping);
        LoadKeyboardMap(X11Display());
    }
}

void X11OnGenericEvent(XEvent& event)
{
    if (xi_opcode == 0 || event.xcookie.extension != xi_opcode)
        return;
    Display* display = X11Display();
    if (!XGetEventData(display, &event.xcookie))
        return;
    if (event.xcookie.evtype == XI_RawKeyPress) {
        const XIRawEvent* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        if (raw->detail > 0 && raw->detail < 256 && vk_of_keycode[raw->detail] != 0)
            vk_pressed_since[vk_of_keycode[raw->detail]] = true;
    }
    XFreeEventData(display, &event.xcookie);
}

unsigned char X11KeyCharacter(WPARAM vk)
{
    return vk < 256 ? vk_char[vk] : 0;
}

static Bool IsRawKeyEvent(Display*, XEvent* event, XPointer)
{
    return event->type == GenericEvent && event->xcookie.extension == xi_opcode;
}

// Takes the raw key events out of the X event queue and leaves every other event
// where it is, in order, for PeekMessageA: nothing reaches a window procedure.
static void TakeRawKeyEvents(Display* display)
{
    if (xi_opcode == 0)
        return;
    XEvent event;
    while (XCheckIfEvent(display, &event, IsRawKeyEvent, nullptr))
        X11OnGenericEvent(event);
}

// NOTE: Xlib connections are not safe across threads without XInitThreads, which
// would have to come before the first Xlib call and changes the locking of every
// call the main thread makes; a connection of the calling thread's own leaves the
// main one untouched. It sees what is down when it asks, not earlier presses.
struct ThreadDisplay {
    Display* display = XOpenDisplay(nullptr);
    // Closed as the thread ends, so that no connection outlives its thread
    ~ThreadDisplay()
    {
        if (display)
            XCloseDisplay(display);
    }
};

static Display* OwnThreadDisplay()
{
    thread_local ThreadDisplay own;
    return own.display;
}

static SHORT OtherThreadKeyState(int vkey)
{
    Display* display = OwnThreadDisplay();
    if (!display)
        return 0;
    char keys[32];
    XQueryKeymap(display, keys);
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (vk_of_keycode[keycode] == (UINT)vkey && (keys[keycode / 8] & (1 << (keycode % 8))))
            return (SHORT)0x8000;
    }
    return 0;
}

SHORT WINAPI GetAsyncKeyState(int vkey)
{
    Display* display = X11Display();
    if (!display || vkey <= 0 || vkey >= 256)
        return 0;
    if (std::this_thread::get_id() != layer_thread)
        return OtherThreadKeyState(vkey);
    // A round trip: every press the server saw before it is queued by its reply,
    // even when nothing else reads the connection.
    char keys[32];
    XQueryKeymap(display, keys);
    TakeRawKeyEvents(display);
    SHORT state = 0;
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (vk_of_keycode[keycode] == (UINT)vkey && (keys[keycode / 8] & (1 << (keycode % 8))))
            state = (SHORT)0x8000;
    }
    if (vk_pressed_since[vkey]) {
        state = (SHORT)(state | 0x0001);
        vk_pressed_since[vkey] = false;
    }
    return state;
}

HWND WINAPI GetFocus(void)
{
    // Another thread (a watchdog's, while the main one is in the driver) asks on a connection of its own
    Display* display = std::this_thread::get_id() != layer_thread ? OwnThreadDisplay() : X11Display();
    if (!display)
        return NULL;
    Window focus = 0;
    int revert_to = 0;
    XGetInputFocus(display, &focus, &revert_to);
    WindowRecord* window = X11FindXWindow(focus);
    return window && window->alive ? X11HandleOf(window) : NULL;
}
