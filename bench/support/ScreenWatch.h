// Watching the screen for a program's first drawn preview, shared by the
// start-up benchmark and the reference timer nq_first_frame.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

namespace bench {

// True when one of the viewable top-level windows of the process shows a
// preview: a large area of magenta (255 0 255, the background the caller
// gave it) with something else drawn in its middle.
bool ShowsPreview(Display* display, pid_t pid);

} // namespace bench
