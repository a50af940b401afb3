# An X server without GLX: a window, but no GL context.
STARTUP_FAILS=1
DISPLAY_KIND=no-glx
