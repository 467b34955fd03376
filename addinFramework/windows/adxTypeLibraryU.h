#pragma once
// The type library that a library carries as resource TYPELIB 1, loaded
// without registering it, and the type information of its dual interfaces.

#include "platform/com/comU.h"
#include "platform/com/windows/dispatchU.h"

#include <filesystem>
#include <oaidl.h>
#include <utility>

namespace tolvirak {

struct TadxTypeLibrary;

// The two faces of a dual interface: what GetTypeInfo hands out (the
// dispatch side) and what Invoke calls through (the table of functions).
struct TadxDualTypeInfo {
    dispatch::TcomRef<ITypeInfo> dispatch;
    dispatch::TcomRef<ITypeInfo> functions;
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
    dispatch::TcomRef<ITypeLib> typeLibrary;
};

} // namespace tolvirak
