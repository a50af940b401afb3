// Pixel formats and GL contexts on a test window.
#include "tests/platform/test_window.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

#include "platform/x11_state.h"

namespace {

// Reads one attribute through the observer's connection. The result stays 0 if the query fails, so
// a check that expects 0 cannot tell a failed query from a real zero.
int ConfigAttrib(GLXFBConfig config, int attribute)
{
    int value = 0;
    glXGetFBConfigAttrib(observer, config, attribute, &value);
    return value;
}

typedef void (*GenBuffersFn)(GLsizei, GLuint*);

TEST(PlatformPixelFormat, WindowsGetThePlainestConfigTheFirstOfEqualOnes)
{
    const GlxConfigTraits plain{false, false, false, 8, 24, 0};
    // Each variant starts as a copy of plain and changes only what the lambda touches, so a lost
    // comparison points at that trait.
    auto with = [&](std::function<void(GlxConfigTraits&)> change) {
        GlxConfigTraits traits = plain;
        change(traits);
        return traits;
    };
    const GlxConfigTraits slow = with([](GlxConfigTraits& t) { t.slow = true; });
    const GlxConfigTraits multisampled = with([](GlxConfigTraits& t) { t.multisampled = true; });
    const GlxConfigTraits accumulates = with([](GlxConfigTraits& t) { t.accumulates = true; });
    const GlxConfigTraits no_alpha = with([](GlxConfigTraits& t) { t.alpha_bits = 0; });
    const GlxConfigTraits depth16 = with([](GlxConfigTraits& t) { t.depth_bits = 16; });
    const GlxConfigTraits depth32 = with([](GlxConfigTraits& t) { t.depth_bits = 32; });
    const GlxConfigTraits stencil = with([](GlxConfigTraits& t) { t.stencil_bits = 8; });
    // The worst fit that is still plainer than the others
    const GlxConfigTraits worst_plain{false, false, false, 0, 16, 8};
    // Poor alpha and poor depth together, to show that even their sum weighs less than an
    // accumulation buffer.
    const GlxConfigTraits no_alpha_depth16 = with([](GlxConfigTraits& t) {
        t.alpha_bits = 0;
        t.depth_bits = 16;
    });
    const struct {
        const char* what;
        std::vector<GlxConfigTraits> candidates;
        int best;
    } cases[] = {
        {"none", {}, -1},
        {"one", {slow}, 0},
        {"a slow config loses to any fast one", {slow, worst_plain}, 1},
        {"a multisampled config loses to any single-sampled one", {multisampled, worst_plain}, 1},
        {"an accumulating config loses to any other", {accumulates, worst_plain}, 1},
        {"slow weighs more than multisampled", {slow, multisampled}, 1},
        {"multisampled weighs more than accumulating", {multisampled, accumulates}, 1},
        {"accumulating weighs more than no alpha with 16 depth bits", {accumulates, no_alpha_depth16}, 1},
        {"8 alpha bits before a closer depth", {no_alpha, depth16}, 1},
        {"depth nearest 24", {depth16, depth32, plain}, 2},
        {"16 and 32 depth bits are as far from 24", {depth32, depth16}, 0},
        {"no stencil", {stencil, plain}, 1},
        {"a closer depth before no stencil", {depth16, stencil}, 1},
        {"the first of equals", {plain, plain}, 0},
    };
    // The expected value is an index into the candidates, or -1 for an empty list. Depth counts by
    // distance from 24: for 16, 32 and 24 bits the distances are 8, 8 and 0, so index 2 wins. For
    // 32 and 16 bits both are 8 away, and the earlier one, index 0, is kept.
    for (const auto& c : cases)
        EXPECT_EQ(GlxBestWindowConfig(c.candidates), c.best) << c.what;
}

// Takes one device context through the order the calls depend on: choose and set a pixel format,
// create a context, make it current, draw, swap, release and delete. Calls made too early, with
// null or with a stale handle are checked along the way and have to be refused.
TEST_F(Platform, GlContextOnTheWindowDrawsAndSwaps)
{
    const int width = 160, height = 120;
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestGl", "ZUNA gl", 0, 0, width, height, &shown));
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(observer, shown.xwindow, &attributes));
    // An X window's visual is fixed when it is created, so a usable config has to have this same
    // visual.
    VisualID window_visual = XVisualIDFromVisual(attributes.visual);

    HDC hdc = GetDC(shown.hwnd);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "no context is current yet";
    EXPECT_EQ(wglCreateContext(hdc), nullptr) << "no pixel format set yet";

    PIXELFORMATDESCRIPTOR pfd = TestPixelFormat();
    int format = ChoosePixelFormat(hdc, &pfd);
    ASSERT_GT(format, 0);
    EXPECT_EQ(ChoosePixelFormat(nullptr, &pfd), 0);

    // The format names an FBConfig of the screen that fits the window.
    int config_count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(observer, DefaultScreen(observer), &config_count);
    ASSERT_NE(configs, nullptr);
    ASSERT_LE(format, config_count);
    // Pixel format numbers start at 1, as 0 means failure, so format 1 is configs[0]. This also
    // relies on both connections getting the configs in the same order.
    GLXFBConfig chosen = configs[format - 1];
    EXPECT_EQ((VisualID)ConfigAttrib(chosen, GLX_VISUAL_ID), window_visual);
    EXPECT_TRUE(ConfigAttrib(chosen, GLX_DOUBLEBUFFER));
    EXPECT_TRUE(ConfigAttrib(chosen, GLX_RENDER_TYPE) & GLX_RGBA_BIT);
    EXPECT_TRUE(ConfigAttrib(chosen, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT);
    EXPECT_GE(ConfigAttrib(chosen, GLX_DEPTH_SIZE), 16);
    // Xvfb's Mesa offers all of these, so the plainest fitting config has them
    EXPECT_EQ(ConfigAttrib(chosen, GLX_CONFIG_CAVEAT), GLX_NONE);
    EXPECT_EQ(ConfigAttrib(chosen, GLX_SAMPLE_BUFFERS), 0);
    EXPECT_EQ(ConfigAttrib(chosen, GLX_ACCUM_RED_SIZE), 0);
    EXPECT_EQ(ConfigAttrib(chosen, GLX_ALPHA_SIZE), 8);
    EXPECT_EQ(ConfigAttrib(chosen, GLX_DEPTH_SIZE), 24);
    EXPECT_EQ(ConfigAttrib(chosen, GLX_STENCIL_SIZE), 0);
    XVisualInfo* chosen_visual = glXGetVisualFromFBConfig(observer, chosen);
    ASSERT_NE(chosen_visual, nullptr);
    // A visual with alpha usually has a greater depth than the screen's default, for example 32
    // against 24, and would fail here.
    EXPECT_EQ(chosen_visual->depth, DefaultDepth(observer, DefaultScreen(observer))) << "no ARGB visual";
    XFree(chosen_visual);
    PIXELFORMATDESCRIPTOR single = pfd;
    single.dwFlags &= ~(DWORD)PFD_DOUBLEBUFFER;
    EXPECT_EQ(ChoosePixelFormat(hdc, &single), format) << "the window's one format";
    PIXELFORMATDESCRIPTOR indexed = pfd;
    indexed.iPixelType = 1;
    EXPECT_EQ(ChoosePixelFormat(hdc, &indexed), 0) << "colour-index";
    // Finds a format number that exists but belongs to another visual, for the rejection table
    // below. It is stored as index plus one, so 0 can mean that none was found.
    int other_visual = 0;
    for (int i = 0; i < config_count && !other_visual; ++i) {
        VisualID visual = (VisualID)ConfigAttrib(configs[i], GLX_VISUAL_ID);
        // A visual ID of 0 marks a config with no X visual at all, which would not test a mismatch
        // between two visuals.
        if (visual != 0 && visual != window_visual)
            other_visual = i + 1;
    }
    // From here on only format numbers are used, so the array can go before the assertion that
    // might leave the test.
    XFree(configs);
    ASSERT_NE(other_visual, 0);

    const struct {
        const char* what;
        int format;
    } rejected[] = {
        {"zero", 0}, {"negative", -1}, {"past the end", config_count + 1}, {"another visual", other_visual}};
    // These run before any format is set, so each refusal is about the number itself and not about
    // a format already chosen.
    for (const auto& r : rejected)
        EXPECT_FALSE(SetPixelFormat(hdc, r.format, &pfd)) << r.what;
    EXPECT_FALSE(SetPixelFormat(nullptr, format, &pfd));
    ASSERT_TRUE(SetPixelFormat(hdc, format, &pfd));
    EXPECT_TRUE(SetPixelFormat(hdc, format, &pfd)) << "the same format again";

    HGLRC context = wglCreateContext(hdc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "created, not current";
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    PROC bind_buffer = wglGetProcAddress("glBindBuffer");
    EXPECT_NE(bind_buffer, nullptr);
    // The step through void (*)(void) keeps compilers from warning about a cast between unlike
    // function types. The pointer is called only as GenBuffersFn, its real signature.
    auto gen_buffers =
        reinterpret_cast<GenBuffersFn>(reinterpret_cast<void (*)(void)>(wglGetProcAddress("glGenBuffers")));
    ASSERT_NE(gen_buffers, nullptr);
    // glGenBuffers does not hand out the name 0, so a nonzero value shows that the call went
    // through and wrote its result.
    GLuint buffer = 0;
    gen_buffers(1, &buffer);
    EXPECT_NE(buffer, 0u) << "the fetched entry point works";
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);

    glViewport(0, 0, width, height);
    // Pure green leaves red and blue at zero, so the pixel test below can check every colour
    // channel.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(wglSwapLayerBuffers(hdc, WGL_SWAP_MAIN_PLANE));
    EXPECT_FALSE(wglSwapLayerBuffers(hdc, 0x00000002)) << "an overlay plane";
    EXPECT_FALSE(wglSwapLayerBuffers(nullptr, WGL_SWAP_MAIN_PLANE));
    glFinish();

    // The swapped frame is what the X server shows in the window.
    unsigned long pixel = 0;
    bool green = false;
    // The swapped frame may reach the window a little after glFinish returns, so the pixel is read
    // up to 100 times until it turns green.
    for (int round = 0; round < 100 && !green; ++round) {
        XSync(observer, False);
        XImage* image = XGetImage(observer, shown.xwindow, width / 2, height / 2, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        pixel = XGetPixel(image, 0, 0);
        // The image's own masks make the test independent of the channel layout, and bits outside
        // them are ignored. With a green mask of 0x00FF00, both 0x00FF00 and 0xFF00FF00 pass.
        green = (pixel & image->green_mask) == image->green_mask && (pixel & image->red_mask) == 0 &&
                (pixel & image->blue_mask) == 0;
        XDestroyImage(image);
    }
    EXPECT_TRUE(green) << "window pixel 0x" << std::hex << pixel;

    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "released";
    // The context is made current again so that the deletion below happens while it is in use.
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "deleting the current context releases it";
    EXPECT_FALSE(wglDeleteContext(context)) << "already deleted";
    EXPECT_FALSE(wglDeleteContext(nullptr));
    EXPECT_FALSE(wglMakeCurrent(hdc, context)) << "a deleted context";
    CloseTestWindow(shown.hwnd);
}

TEST_F(Platform, WindowDestroyedByAnotherClientUnderTheContextEndsNothing)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(ShowTestWindow("ZunaTestGlGone", "ZUNA gl gone", 0, 0, 64, 64, &shown));
    HDC hdc = GetDC(shown.hwnd);
    PIXELFORMATDESCRIPTOR pfd = TestPixelFormat();
    ASSERT_TRUE(SetPixelFormat(hdc, ChoosePixelFormat(hdc, &pfd), &pfd));
    HGLRC context = wglCreateContext(hdc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(hdc, context));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(wglSwapLayerBuffers(hdc, WGL_SWAP_MAIN_PLANE));
    glFinish();

    // The observer destroys the window behind the layer's back, and the XSync makes sure it is
    // gone on the server before the next GL call.
    XDestroyWindow(observer, shown.xwindow);
    XSync(observer, False);
    // Until the layer reads the DestroyNotify, drawing and swapping go to a
    // window that is gone; the errors that come back must not end the process.
    glClear(GL_COLOR_BUFFER_BIT);
    wglSwapLayerBuffers(hdc, WGL_SWAP_MAIN_PLANE);
    glFinish();
    // This round trip is on the layer's own connection, so errors from the calls above arrive here
    // and not at some later point. False keeps the queued events, among them the DestroyNotify
    // that the pump below has to find.
    XSync(X11Display(), False);

    seen.clear();
    ASSERT_TRUE(PumpUntil([] { return WasSent(WM_NCDESTROY); }));
    // WM_PAINT is left out because painting may or may not come up in between; the order of the
    // two destruction messages is what counts.
    EXPECT_EQ(SeenMessagesExcept(WM_PAINT), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(GetDC(shown.hwnd), nullptr);
    EXPECT_EQ(wglGetProcAddress("glBindBuffer"), nullptr) << "the context is released with its window";
    EXPECT_FALSE(wglSwapLayerBuffers(hdc, WGL_SWAP_MAIN_PLANE)) << "no window left to swap";
    EXPECT_FALSE(wglMakeCurrent(hdc, context)) << "nor to draw on";
    // The context handle outlives the window: it can no longer be made current, yet it still has
    // to be deleted.
    EXPECT_TRUE(wglDeleteContext(context));
}

} // namespace
