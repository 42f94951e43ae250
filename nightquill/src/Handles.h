// Engine handles: 32-bit numbers that name engine objects. One counter serves
// every kind of object, so a handle of the wrong kind is simply not found.
#pragma once

#include <unordered_map>
#include <utility>

#include "nightquill.h"

namespace nq {

// The next free handle: never 0, and never given out twice while the process
// runs, engine restarts included.
nq_handle NewHandle();

// The objects of one kind, by handle.
template <typename T> class HandleTable {
  public:
    nq_handle Add(T value) {
        nq_handle h = NewHandle();
        items_.emplace(h, std::move(value));
        return h;
    }
    // nullptr when the handle names no object of this kind.
    T* Find(nq_handle h) {
        auto it = items_.find(h);
        return it == items_.end() ? nullptr : &it->second;
    }
    // For a table of owning pointers: the object itself, nullptr when the
    // handle names none.
    auto* Get(nq_handle h) {
        T* owner = Find(h);
        return owner ? owner->get() : nullptr;
    }
    bool Remove(nq_handle h) { return items_.erase(h) > 0; }
    void Clear() { items_.clear(); }
    std::size_t Size() const { return items_.size(); }
    template <typename F> void ForEach(F&& f) {
        for (auto& [h, v] : items_)
            f(h, v);
    }

  private:
    std::unordered_map<nq_handle, T> items_;
};

} // namespace nq
