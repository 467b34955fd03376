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

// IUnknown's bookkeeping for an object of the server: it counts as a live
// object from construction to destruction, and the last Release frees it.
// A class implements findInterface and forwards its IUnknown methods here.
class TcomObject {
public:
    TcomObject(const TcomObject&) = delete;
    TcomObject& operator=(const TcomObject&) = delete;

protected:
    TcomObject() { TcomServer::instance().objectMade(); }
    virtual ~TcomObject() { TcomServer::instance().objectGone(); }

    // The object's pointer for an interface it implements, else null.
    virtual void* findInterface(REFIID riid) = 0;

    HRESULT queryInterface(REFIID riid, void** object);
    ULONG addReference() { return ++references; }
    ULONG releaseReference();

private:
    std::atomic<ULONG> references{0};
};

} // namespace tolvirak
