# No X display to open the window on.
STARTUP_FAILS=1
DISPLAY_KIND=none
