// Owning handles of X resources: each frees its resource when it goes away,
// on the connection the resource was made on. Internal to the engine library.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace nq::x11 {

struct CloseDisplay {
    void operator()(Display* x) const { XCloseDisplay(x); }
};
// A connection to the X server.
using Connection = std::unique_ptr<Display, CloseDisplay>;

struct FreeWithXFree {
    void operator()(void* p) const { XFree(p); }
};
// Memory Xlib or GLX allocated for the caller (visual infos, configurations).
template <typename T> using XMemory = std::unique_ptr<T, FreeWithXFree>;

struct DestroyImage {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
// An image on the client side; XDestroyImage frees its pixel data too, unless
// the data pointer was cleared first.
using Image = std::unique_ptr<XImage, DestroyImage>;

// A resource on the server (window, colour map, graphics context), freed
// with Free on the connection it was made on.
template <typename Id, int (*Free)(Display*, Id)> class Resource {
  public:
    Resource() = default;
    Resource(Display* x, Id id) : x_(x), id_(id) {}
    Resource(Resource&& other) noexcept
        : x_(std::exchange(other.x_, nullptr)), id_(std::exchange(other.id_, Id{})) {}
    Resource& operator=(Resource&& other) noexcept {
        if (this != &other) {
            Reset();
            x_ = std::exchange(other.x_, nullptr);
            id_ = std::exchange(other.id_, Id{});
        }
        return *this;
    }
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    ~Resource() { Reset(); }

    void Reset() {
        if (x_ && id_ != Id{})
            Free(x_, id_);
        x_ = nullptr;
        id_ = Id{};
    }
    Id Get() const { return id_; }
    explicit operator bool() const { return id_ != Id{}; }

  private:
    Display* x_ = nullptr;
    Id id_{};
};

using WindowRef = Resource<Window, XDestroyWindow>; // with every window inside it
using ColormapRef = Resource<Colormap, XFreeColormap>;
using GcRef = Resource<GC, XFreeGC>;

// A shared-memory segment for MIT-SHM: attached here, and by the X server
// once Attach succeeded. It is marked for removal as soon as it is made, so it
// goes when the last of this process and the server lets go, even if this
// process dies.
class SharedSegment {
  public:
    SharedSegment() { info_.shmid = -1; }
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    ~SharedSegment() { Reset(); }

    // Makes and attaches a segment of `bytes`; false when the system refuses.
    bool Create(std::size_t bytes) {
        Reset();
        info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (info_.shmid < 0)
            return false;
        void* address = shmat(info_.shmid, nullptr, 0);
        shmctl(info_.shmid, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) {
            Reset();
            return false;
        }
        info_.shmaddr = static_cast<char*>(address);
        info_.readOnly = True;
        return true;
    }
    // Has the server attach the segment; `attached` tells (after asking the
    // server) whether it could: not across a network.
    template <typename Check> bool Attach(Display* x, Check attached) {
        XShmAttach(x, &info_);
        if (!attached())
            return false;
        server_ = x;
        return true;
    }
    void Reset() {
        if (server_) {
            XShmDetach(server_, &info_);
            XSync(server_, False); // the server has let go before the segment goes
            server_ = nullptr;
        }
        if (info_.shmaddr)
            shmdt(info_.shmaddr);
        info_ = XShmSegmentInfo{};
        info_.shmid = -1;
    }
    XShmSegmentInfo* Info() { return &info_; }
    char* Address() const { return info_.shmaddr; }
    bool AttachedByServer() const { return server_ != nullptr; }

  private:
    XShmSegmentInfo info_{};
    Display* server_ = nullptr;
};

} // namespace nq::x11
