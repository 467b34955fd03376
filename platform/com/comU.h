#pragma once
// COM as the in-process server needs it: GUIDs written as text, reference
// counting, and the server's count of live objects and locks that decides
// whether the library may be unloaded. The basic types (GUID, HRESULT,
// IUnknown, IClassFactory) are the platform's where it has COM.

#include "comTypesU.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace tolvirak {

// "{6684C5EE-F2E2-4049-855E-78759067FF5D}": braces, upper-case hex digits.
std::u16string guidToString(const GUID& guid);
// The GUID of such a text; digits in either case, the braces required.
// Nothing for any other text.
std::optional<GUID> guidFromString(std::u16string_view text);

// "0x80004005 (E_FAIL)": the code in hex, with its name when it is one that
// a server's exports give.
std::string hresultText(HRESULT result);

// A call refused for one of its arguments: the HRESULT (a DISP_E_ code) and
// the argument's position as IDispatch::Invoke reports it.
struct EbadArgument {
    HRESULT code;
    unsigned position = 0;
};

// The HRESULT for the exception being handled, for the end of every COM
// method: catch (...) { return hresultFromCaughtException(); }.
// std::bad_alloc gives E_OUTOFMEMORY, EbadArgument its code, anything else
// E_FAIL. Only inside a handler.
HRESULT hresultFromCaughtException() noexcept;
// What the exception being handled says, for error information: what() of a
// std::exception, else "an exception of an unknown kind". Only inside a
// handler.
std::string caughtMessage();

// The objects and locks alive in this library. DllCanUnloadNow says yes
// only while both counts are 0.
class TcomServer {
public:
    static TcomServer& instance();

    void objectMade() { ++objects; }
    void objectGone() { --objects; }
    void lock() { ++locks; }
    void unlock() { --locks; }
    long objectCount() const { return objects; }
    long lockCount() const { return locks; }
    bool canUnload() const { return objects == 0 && locks == 0; }

private:
    std::atomic<long> objects{0};
    std::atomic<long> locks{0};
};

// How an object that TcomObject implements lives.
enum class TcomLifetime {
    // A live object of the server from construction to destruction (so the
    // library stays loaded), freed by its last Release.
    liveObject,
    // Owned by whoever made it, as the server owns its class factories: its
    // references neither keep the library loaded nor free it.
    ownedByMaker,
};

// IUnknown for an object of the library that implements Tinterfaces: the
// reference count (0 at construction, so the maker takes the first
// reference through QueryInterface or AddRef) and QueryInterface over
// findInterface. A class that adds interfaces of its own on top of these
// forwards its IUnknown methods here.
template <typename... Tinterfaces> class TcomObject : public Tinterfaces... {
public:
    TcomObject(const TcomObject&) = delete;
    TcomObject& operator=(const TcomObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = findInterface(riid);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0 && lifetime == TcomLifetime::liveObject) delete this;
        return left;
    }

protected:
    explicit TcomObject(TcomLifetime lifetime = TcomLifetime::liveObject) : lifetime(lifetime) {
        if (lifetime == TcomLifetime::liveObject) TcomServer::instance().objectMade();
    }
    virtual ~TcomObject() {
        if (lifetime == TcomLifetime::liveObject) TcomServer::instance().objectGone();
    }

    // The object's pointer for an interface it implements (IUnknown
    // included), else null.
    virtual void* findInterface(REFIID riid) = 0;

private:
    const TcomLifetime lifetime;
    std::atomic<ULONG> references{0};
};

} // namespace tolvirak
