// An owning reference to an Irrlicht object: drops it when it goes away, so
// engine tables can hold Irrlicht objects by value.
#pragma once

#include <utility>

namespace nq {

template <typename T> class IrrRef {
  public:
    IrrRef() = default;
    // Takes over a reference the caller already holds (from create* or new).
    static IrrRef Adopt(T* p) { return IrrRef(p); }
    // Takes a reference of its own to an object someone else owns.
    static IrrRef Share(T* p) {
        if (p)
            p->grab();
        return IrrRef(p);
    }
    IrrRef(IrrRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    IrrRef& operator=(IrrRef&& other) noexcept {
        if (this != &other) {
            Reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    IrrRef(const IrrRef&) = delete;
    IrrRef& operator=(const IrrRef&) = delete;
    ~IrrRef() { Reset(); }

    void Reset() {
        if (p_)
            std::exchange(p_, nullptr)->drop();
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    explicit IrrRef(T* p) : p_(p) {}
    T* p_ = nullptr;
};

} // namespace nq
