#pragma once
// The type library that a library carries as resource TYPELIB 1, loaded
// without registering it, and the type information of its dual interfaces.

#include "platform/com/comU.h"

#include <filesystem>
#include <oaidl.h>
#include <utility>

namespace tolvirak {

struct TadxTypeLibrary;

// A reference to a COM interface, released when it goes.
template <class Tinterface> class TcomReference {
public:
    TcomReference() = default;
    explicit TcomReference(Tinterface* held) : held(held) {}
    ~TcomReference() {
        if (held) held->Release();
    }
    TcomReference(const TcomReference&) = delete;
    TcomReference& operator=(const TcomReference&) = delete;
    TcomReference(TcomReference&& other) noexcept : held(other.held) { other.held = nullptr; }
    TcomReference& operator=(TcomReference&& other) noexcept {
        std::swap(held, other.held);
        return *this;
    }

    Tinterface* get() const { return held; }
    Tinterface* operator->() const { return held; }
    explicit operator bool() const { return held != nullptr; }
    // Where a call stores a new reference; the one held before is released.
    Tinterface** place() {
        *this = TcomReference();
        return &held;
    }

private:
    Tinterface* held = nullptr;
};

// The two faces of a dual interface: what GetTypeInfo hands out (the
// dispatch side) and what Invoke calls through (the table of functions).
struct TadxDualTypeInfo {
    TcomReference<ITypeInfo> dispatch;
    TcomReference<ITypeInfo> functions;
};

class TadxLoadedTypeLibrary {
public:
    // LoadTypeLibEx with REGKIND_NONE; throws std::runtime_error naming the
    // file and the error.
    explicit TadxLoadedTypeLibrary(const std::filesystem::path& file);

    ITypeLib* get() const { return typeLibrary.get(); }
    // What registering it writes. Throws std::runtime_error.
    TadxTypeLibrary description() const;
    // The dual interface's type information; both null when the library
    // has no dual interface of that IID.
    TadxDualTypeInfo dualInterface(REFIID riid) const;

private:
    TcomReference<ITypeLib> typeLibrary;
};

} // namespace tolvirak
