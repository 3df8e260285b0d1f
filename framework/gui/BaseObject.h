#pragma once
// Reference counting and messages, the object model every toolkit object shares.

#include <cstdint>
#include <utility>

namespace lumigui {

using IdStringPtr = const char*;

enum CMessageResult { kMessageUnknown = 0, kMessageNotified };

class CBaseObject {
  public:
    CBaseObject() { ++liveCount(); }
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() { --liveCount(); }

    // Objects alive right now, to find leaks; all toolkit objects live on the UI thread.
    static int64_t liveObjects() { return liveCount(); }

    // A new object carries one reference, owned by whoever created it. Objects that
    // also live under another reference count (a plug-in view) forward these to it.
    virtual void remember() { ++references; }
    virtual void forget() {
        if (--references == 0)
            delete this;
    }
    virtual int32_t getNbReference() const { return references; }

    virtual CMessageResult notify(CBaseObject* /*sender*/, IdStringPtr /*message*/) {
        return kMessageUnknown;
    }

  private:
    static int64_t& liveCount() {
        static int64_t count = 0;
        return count;
    }
    int32_t references = 1;
};

// Holds one reference for as long as it lives.
template <class T> class SharedPointer {
  public:
    SharedPointer() = default;
    // Takes an extra reference on `p`.
    explicit SharedPointer(T* p) : ptr(p) {
        if (ptr)
            ptr->remember();
    }
    SharedPointer(const SharedPointer& o) : SharedPointer(o.ptr) {}
    SharedPointer(SharedPointer&& o) noexcept : ptr(std::exchange(o.ptr, nullptr)) {}
    SharedPointer& operator=(SharedPointer o) {
        std::swap(ptr, o.ptr);
        return *this;
    }
    ~SharedPointer() {
        if (ptr)
            ptr->forget();
    }
    // Adopts the reference the caller owns (e.g. of a new object).
    static SharedPointer adopt(T* p) {
        SharedPointer s;
        s.ptr = p;
        return s;
    }
    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }

  private:
    T* ptr = nullptr;
};

} // namespace lumigui
