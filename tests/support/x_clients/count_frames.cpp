// Counts the frames a window shows: it reads the window's picture over and over
// and counts each change, until COUNT changes or SECONDS have passed. A frame the
// reads miss goes uncounted, so the count never runs ahead of the program.
// Usage: count_frames WINDOW_ID COUNT SECONDS; prints the count, exit 0 if reached.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// NOTE: a window that goes away mid-read raises an X error; it ends the count
// instead of the default handler ending the process.
static bool window_gone = false;

static int OnXError(Display*, XErrorEvent*)
{
    window_gone = true;
    return 0;
}

static double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec / 1e9;
}

// FNV-1a over the picture's 32-bit words: two pictures that differ almost surely differ here
static uint64_t PictureHash(const XImage* image)
{
    uint64_t hash = 14695981039346656037ull;
    const uint32_t* words = (const uint32_t*)image->data;
    size_t count = (size_t)image->bytes_per_line * image->height / 4;
    for (size_t i = 0; i < count; i++) {
        hash ^= words[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Between reads, so the count leaves the CPU to the program it watches; still far
// shorter than a frame
static void Pause()
{
    timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, NULL);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: count_frames WINDOW_ID COUNT SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "count_frames: no X display\n");
        return 2;
    }
    XSetErrorHandler(OnXError);
    Window window = (Window)strtoul(argv[1], NULL, 0);
    int wanted = atoi(argv[2]);
    double limit = Seconds() + atof(argv[3]);

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "count_frames: no window %s\n", argv[1]);
        XCloseDisplay(display);
        return 2;
    }
    int frames = 0;
    bool have_previous = false;
    uint64_t previous = 0;
    while (frames < wanted && Seconds() < limit) {
        XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        XSync(display, False);
        if (window_gone || image == NULL)
            break;
        uint64_t hash = PictureHash(image);
        XDestroyImage(image);
        if (have_previous && hash != previous)
            frames++;
        previous = hash;
        have_previous = true;
        Pause();
    }
    printf("%d\n", frames);
    XCloseDisplay(display);
    return frames >= wanted ? 0 : 1;
}
