// Counts the frames presented on the X display, whatever they show: it records,
// through the RECORD extension, the image requests that llvmpipe sends at every
// swap, and counts each that starts at the top row (Xlib may split one image into
// bands), until COUNT or SECONDS have passed. A black or frozen picture still
// counts, which count_frames' comparison of pictures cannot see. Every frame
// begins with the program's poll of the keyboard, so the second frame counted
// after a key went up is one whose poll saw it up.
// Usage: count_presents COUNT SECONDS; prints the count, exit 0 if reached.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static int presents = 0;
static int shm_opcode = -1;

static double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec / 1e9;
}

static int Short(const unsigned char* at, bool swapped)
{
    unsigned short value;
    memcpy(&value, at, sizeof value);
    if (swapped)
        value = (unsigned short)((value >> 8) | (value << 8));
    return (short)value;
}

static void OnRequest(XPointer, XRecordInterceptData* data)
{
    if (data->category == XRecordFromClient && data->data_len * 4 >= sizeof(xShmPutImageReq)) {
        const unsigned char* request = data->data;
        int top = -1;
        if (request[0] == X_PutImage)
            top = Short(request + offsetof(xPutImageReq, dstY), data->client_swapped);
        else if (request[0] == shm_opcode && request[1] == X_ShmPutImage)
            top = Short(request + offsetof(xShmPutImageReq, dstY), data->client_swapped);
        if (top == 0)
            presents++;
    }
    XRecordFreeData(data);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: count_presents COUNT SECONDS\n");
        return 2;
    }
    int wanted = atoi(argv[1]);
    double limit = Seconds() + atof(argv[2]);
    // RECORD wants two connections: one to set the context up, one its data come on
    Display* control = XOpenDisplay(NULL);
    Display* data = XOpenDisplay(NULL);
    int major, minor;
    if (control == NULL || data == NULL || !XRecordQueryVersion(control, &major, &minor)) {
        fprintf(stderr, "count_presents: no X display with the RECORD extension\n");
        return 2;
    }
    int first_event, first_error;
    if (!XQueryExtension(control, "MIT-SHM", &shm_opcode, &first_event, &first_error))
        shm_opcode = -1;

    XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->core_requests.first = X_PutImage;
    ranges[0]->core_requests.last = X_PutImage;
    int range_count = 1;
    if (shm_opcode >= 0) {
        ranges[1]->ext_requests.ext_major.first = (unsigned char)shm_opcode;
        ranges[1]->ext_requests.ext_major.last = (unsigned char)shm_opcode;
        ranges[1]->ext_requests.ext_minor.first = X_ShmPutImage;
        ranges[1]->ext_requests.ext_minor.last = X_ShmPutImage;
        range_count = 2;
    }
    XRecordClientSpec clients = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, ranges, range_count);
    XSync(control, False);
    if (context == 0 || !XRecordEnableContextAsync(data, context, OnRequest, NULL)) {
        fprintf(stderr, "count_presents: cannot record the display's requests\n");
        return 2;
    }
    while (presents < wanted) {
        double left = limit - Seconds();
        if (left <= 0)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(data), &readable);
        timeval wait = {(long)left, (long)((left - (long)left) * 1e6)};
        select(ConnectionNumber(data) + 1, &readable, NULL, NULL, &wait);
        XRecordProcessReplies(data);
    }
    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XFree(ranges[0]);
    XFree(ranges[1]);
    XCloseDisplay(control);
    XCloseDisplay(data);
    printf("%d\n", presents);
    return presents >= wanted ? 0 : 1;
}
