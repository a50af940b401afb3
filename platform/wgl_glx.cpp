// WGL pixel formats and contexts over GLX 1.3: a pixel format is a 1-based index
// into the screen's FBConfigs.
// NOTE: win32.h (through x11_state.h) before GL/glx.h, so gl.h keeps our
// APIENTRY instead of win32.h redefining its own.
#include "platform/x11_state.h"

#include <GL/glx.h>

#include <cstdlib>
#include <memory>
#include <vector>

// GLX protocol errors, as offsets from the extension's first error code.
// NOTE: declared here with their published values: the header that has them
// (GL/glxproto.h) is the server's wire format and does not build on its own.
static const int GLXBadDrawable = 2;
static const int GLXBadCurrentWindow = 5;
static const int GLXBadCurrentDrawable = 11;
static const int GLXBadWindow = 12;

struct ContextRecord {
    GLXContext context;
    int pixel_format;
    bool alive;
};

static GLXFBConfig* fb_configs = nullptr;
static int fb_config_count = 0;
static std::vector<std::unique_ptr<ContextRecord>> contexts;
static ContextRecord* current_context = nullptr;
static WindowRecord* current_window = nullptr;
// The format the windows' visual was picked from, 0 if none was.
static int window_pixel_format = 0;
// The display's first GLX error code, -1 without GLX.
static int glx_error_base = -1;

static GLXFBConfig* ScreenConfigs(Display* display, int screen, int* count)
{
    if (!fb_configs)
        fb_configs = glXGetFBConfigs(display, screen, &fb_config_count);
    *count = fb_configs ? fb_config_count : 0;
    return fb_configs;
}

static int ConfigAttrib(Display* display, GLXFBConfig config, int attribute)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, attribute, &value);
    return value;
}

static bool IsWindowRgba(Display* display, GLXFBConfig config)
{
    return (ConfigAttrib(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
           (ConfigAttrib(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT);
}

int GlxBestWindowConfig(const std::vector<GlxConfigTraits>& candidates)
{
    // Slow, multisampled or accumulating configs only when nothing else fits;
    // then 8 alpha bits, a depth near 24 and no stencil, in that order.
    int best = -1;
    int best_cost = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const GlxConfigTraits& config = candidates[i];
        int cost = 0;
        if (config.slow)
            cost += 1000;
        if (config.multisampled)
            cost += 500;
        if (config.accumulates)
            cost += 200;
        if (config.alpha_bits != 8)
            cost += 50;
        cost += std::abs(config.depth_bits - 24);
        if (config.stencil_bits > 0)
            cost += 4;
        if (best < 0 || cost < best_cost) {
            best = (int)i;
            best_cost = cost;
        }
    }
    return best;
}

Visual* GlxPickWindowVisual(Display* display, int screen, int* depth)
{
    int count = 0;
    GLXFBConfig* configs = ScreenConfigs(display, screen, &count);
    std::vector<GlxConfigTraits> candidates;
    std::vector<int> formats;
    for (int i = 0; i < count; ++i) {
        GLXFBConfig config = configs[i];
        if (!IsWindowRgba(display, config) || !ConfigAttrib(display, config, GLX_DOUBLEBUFFER))
            continue;
        int depth_bits = ConfigAttrib(display, config, GLX_DEPTH_SIZE);
        if (depth_bits < 16)
            continue;
        XVisualInfo* info = glXGetVisualFromFBConfig(display, config);
        if (!info)
            continue;
        // Same depth as the root, so no ARGB visual the compositor would blend.
        bool usable = info->depth == DefaultDepth(display, screen) && info->c_class == TrueColor;
        XFree(info);
        if (!usable)
            continue;
        GlxConfigTraits traits{};
        traits.slow = ConfigAttrib(display, config, GLX_CONFIG_CAVEAT) != GLX_NONE;
        traits.multisampled = ConfigAttrib(display, config, GLX_SAMPLE_BUFFERS) > 0;
        traits.accumulates = ConfigAttrib(display, config, GLX_ACCUM_RED_SIZE) > 0;
        traits.alpha_bits = ConfigAttrib(display, config, GLX_ALPHA_SIZE);
        traits.depth_bits = depth_bits;
        traits.stencil_bits = ConfigAttrib(display, config, GLX_STENCIL_SIZE);
        candidates.push_back(traits);
        formats.push_back(i + 1);
    }
    int best = GlxBestWindowConfig(candidates);
    if (best < 0)
        return nullptr;
    window_pixel_format = formats[best];
    XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[window_pixel_format - 1]);
    Visual* visual = info->visual;
    *depth = info->depth;
    XFree(info);
    return visual;
}

void GlxOpenDisplay(Display* display)
{
    int error_base = 0;
    int event_base = 0;
    if (glXQueryExtension(display, &error_base, &event_base))
        glx_error_base = error_base;
}

bool GlxIsGoneDrawableError(const XErrorEvent& error)
{
    if (glx_error_base < 0)
        return false;
    int code = error.error_code - glx_error_base;
    return code == GLXBadDrawable || code == GLXBadWindow || code == GLXBadCurrentWindow ||
           code == GLXBadCurrentDrawable;
}

void GlxReleaseWindow(WindowRecord* window)
{
    Display* display = X11Display();
    if (current_window == window) {
        // NOTE: Windows leaves the context current on a dead DC; GLX must not
        // keep drawing to a destroyed drawable, so the context is released.
        glXMakeContextCurrent(display, None, None, nullptr);
        current_context = nullptr;
        current_window = nullptr;
    }
    if (window->glx_window) {
        glXDestroyWindow(display, window->glx_window);
        window->glx_window = 0;
    }
}

// The windows' visual came with the best config for it, so that is the format,
// whatever else the request says.
int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd)
{
    WindowRecord* window = X11WindowFromDc(hdc);
    if (!window || !pfd || pfd->iPixelType != PFD_TYPE_RGBA)
        return 0;
    return window_pixel_format;
}

BOOL WINAPI SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*)
{
    WindowRecord* window = X11WindowFromDc(hdc);
    if (!window)
        return FALSE;
    Display* display = X11Display();
    int count = 0;
    GLXFBConfig* configs = ScreenConfigs(display, X11Screen(), &count);
    if (format < 1 || format > count)
        return FALSE;
    GLXFBConfig config = configs[format - 1];
    if ((VisualID)ConfigAttrib(display, config, GLX_VISUAL_ID) != X11WindowVisual() || !IsWindowRgba(display, config))
        return FALSE;
    // As on Windows, a window's pixel format is set once.
    if (window->pixel_format)
        return window->pixel_format == format ? TRUE : FALSE;
    X11BeginErrorTrap();
    GLXWindow glx_window = glXCreateWindow(display, config, window->xwindow, nullptr);
    if (X11EndErrorTrap() != 0 || !glx_window) {
        // Another client may have destroyed the window before it was shown
        X11SayTrappedError("glXCreateWindow");
        return FALSE;
    }
    window->pixel_format = format;
    window->glx_window = glx_window;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC hdc)
{
    WindowRecord* window = X11WindowFromDc(hdc);
    if (!window || !window->pixel_format)
        return nullptr;
    Display* display = X11Display();
    int count = 0;
    GLXFBConfig config = ScreenConfigs(display, X11Screen(), &count)[window->pixel_format - 1];
    // Direct asks for direct rendering where it can be had: GLX gives an
    // indirect context by itself where it cannot.
    X11BeginErrorTrap();
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (X11EndErrorTrap() != 0 && context) {
        glXDestroyContext(display, context);
        context = nullptr;
    }
    if (!context)
        return nullptr;
    contexts.push_back(std::make_unique<ContextRecord>(ContextRecord{context, window->pixel_format, true}));
    return reinterpret_cast<HGLRC>(contexts.back().get());
}

static ContextRecord* FindLiveContext(HGLRC hglrc)
{
    for (const auto& record : contexts) {
        if (reinterpret_cast<HGLRC>(record.get()) == hglrc)
            return record->alive ? record.get() : nullptr;
    }
    return nullptr;
}

static void ReleaseCurrent()
{
    if (current_context)
        glXMakeContextCurrent(X11Display(), None, None, nullptr);
    current_context = nullptr;
    current_window = nullptr;
}

BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC hglrc)
{
    if (!hglrc) {
        ReleaseCurrent();
        return TRUE;
    }
    ContextRecord* context = FindLiveContext(hglrc);
    WindowRecord* window = X11WindowFromDc(hdc);
    // As on Windows, a failed call leaves no context current.
    if (!context || !window || window->pixel_format != context->pixel_format) {
        ReleaseCurrent();
        return FALSE;
    }
    Display* display = X11Display();
    X11BeginErrorTrap();
    Bool made = glXMakeContextCurrent(display, window->glx_window, window->glx_window, context->context);
    if (X11EndErrorTrap() != 0 || !made) {
        ReleaseCurrent();
        return FALSE;
    }
    current_context = context;
    current_window = window;
    return TRUE;
}

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    if (!name || !current_context)
        return nullptr;
    // NOTE: GLX hands out a dispatch stub for any gl* name, even one the driver
    // lacks, so non-null does not prove the function exists.
    return reinterpret_cast<PROC>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

BOOL WINAPI wglSwapLayerBuffers(HDC hdc, UINT planes)
{
    WindowRecord* window = X11WindowFromDc(hdc);
    if (!window || !window->glx_window || !(planes & WGL_SWAP_MAIN_PLANE))
        return FALSE;
    glXSwapBuffers(X11Display(), window->glx_window);
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC hglrc)
{
    ContextRecord* context = FindLiveContext(hglrc);
    if (!context)
        return FALSE;
    if (context == current_context)
        ReleaseCurrent();
    Display* display = X11Display();
    X11BeginErrorTrap();
    glXDestroyContext(display, context->context);
    X11EndErrorTrap();
    context->alive = false;
    return TRUE;
}
