#include "ScreenWatch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace bench {
namespace {

// A screen area read through shared memory where the server offers it: a
// watcher that copied a whole window through the connection at every look
// would keep the server (and the machine's other processor) busy while the
// watched program starts, and see its frame a poll late. The one grabber
// lives as long as the process: the display may be closed before static
// objects go, and the segment, already marked removed, goes with the process.
class Grabber {
  public:
    // The area of the root window; nullptr when it cannot be read.
    XImage* Grab(Display* display, int x, int y, int width, int height) {
        if (UseShared(display, width, height) &&
            XShmGetImage(display, DefaultRootWindow(display), image_, x, y, AllPlanes))
            return image_;
        plain_ = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
        return plain_;
    }
    // Frees a plain image from the last Grab (a shared one is kept for the next).
    void Done() {
        if (plain_)
            XDestroyImage(plain_);
        plain_ = nullptr;
    }

  private:
    bool UseShared(Display* display, int width, int height) {
        if (image_ && (display_ != display || image_->width != width || image_->height != height))
            Release();
        if (image_)
            return true;
        if (failed_ || !XShmQueryExtension(display))
            return false;
        const int screen = DefaultScreen(display);
        image_ =
            XShmCreateImage(display, DefaultVisual(display, screen),
                            static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                            &info_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image_) {
            info_.shmid =
                shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                       IPC_CREAT | 0600);
            info_.shmaddr =
                info_.shmid < 0 ? nullptr : static_cast<char*>(shmat(info_.shmid, nullptr, 0));
            if (info_.shmid >= 0)
                shmctl(info_.shmid, IPC_RMID, nullptr);
        }
        if (!image_ || info_.shmaddr == nullptr || info_.shmaddr == reinterpret_cast<char*>(-1) ||
            !XShmAttach(display, &info_)) {
            failed_ = true;
            Release();
            return false;
        }
        XSync(display, False);
        image_->data = info_.shmaddr;
        display_ = display;
        return true;
    }
    void Release() {
        if (image_ && display_) {
            XShmDetach(display_, &info_);
            XSync(display_, False);
        }
        if (info_.shmaddr && info_.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(info_.shmaddr);
        if (image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        image_ = nullptr;
        display_ = nullptr;
        info_ = XShmSegmentInfo{};
    }

    Display* display_ = nullptr;
    XImage* image_ = nullptr;
    XImage* plain_ = nullptr;
    XShmSegmentInfo info_{};
    bool failed_ = false;
};

// A large area of magenta with something else in the middle of it.
bool WindowShowsPreview(Display* display, Window window) {
    static Grabber& grabber = *new Grabber;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a))
        return false;
    const int width = std::min(a.width, DisplayWidth(display, DefaultScreen(display)) - a.x);
    const int height = std::min(a.height, DisplayHeight(display, DefaultScreen(display)) - a.y);
    if (a.x < 0 || a.y < 0 || width <= 0 || height <= 0)
        return false;
    XImage* image = grabber.Grab(display, a.x, a.y, width, height);
    if (image == nullptr)
        return false;
    // Bounding box of the background colour.
    int left = width, right = -1, top = height, bottom = -1;
    long count = 0;
    auto isBackground = [&](int x, int y) {
        const unsigned long p = XGetPixel(image, x, y);
        return ((p >> 16) & 0xff) > 240 && ((p >> 8) & 0xff) < 15 && (p & 0xff) > 240;
    };
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            if (!isBackground(x, y))
                continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    const bool shown = count > 10000 && !isBackground((left + right) / 2, (top + bottom) / 2);
    grabber.Done();
    return shown;
}

} // namespace

bool ShowsPreview(Display* display, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = WindowShowsPreview(display, children[i]);
        }
        if (data != nullptr)
            XFree(data);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace bench
