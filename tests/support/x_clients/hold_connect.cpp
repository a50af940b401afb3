// Preloaded into the program: holds its first connection to an X server between
// the socket's connect and the X setup that follows, the instant in which another
// client leaving made a resetting server close it. After the connect it creates
// $HOLD_CONNECT_DIR/connected and waits until $HOLD_CONNECT_DIR/release exists.
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>

#include <string>

static bool held = false;

static bool IsXSocket(const sockaddr* address, socklen_t length)
{
    if (address == nullptr || address->sa_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
        return false;
    const sockaddr_un* unix_address = reinterpret_cast<const sockaddr_un*>(address);
    // Abstract names start with a zero byte, so search the whole length
    std::string path(unix_address->sun_path, length - offsetof(sockaddr_un, sun_path));
    return path.find(".X11-unix/X") != std::string::npos;
}

static bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

extern "C" int connect(int socket, const sockaddr* address, socklen_t length)
{
    typedef int (*ConnectFunction)(int, const sockaddr*, socklen_t);
    static ConnectFunction real_connect = (ConnectFunction)dlsym(RTLD_NEXT, "connect");
    int result = real_connect(socket, address, length);
    const char* dir = getenv("HOLD_CONNECT_DIR");
    if (result != 0 || held || dir == nullptr || !IsXSocket(address, length))
        return result;
    held = true;
    std::string connected = std::string(dir) + "/connected";
    std::string release = std::string(dir) + "/release";
    FILE* marker = fopen(connected.c_str(), "w");
    if (marker)
        fclose(marker);
    // A minute at most, so a test that dies does not leave the program held
    for (int i = 0; i < 6000 && !Exists(release); i++) {
        timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return result;
}
