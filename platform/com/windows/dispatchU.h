#pragma once
// What both sides of an automation call hold: BSTRs, VARIANTs and interface
// references that free themselves, and HRESULTs written out for messages.
// Windows only.

#include "platform/com/comU.h"

#include <cstdint>
#include <oaidl.h>
#include <oleauto.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvirak::dispatch {

// A BSTR that frees itself.
class Tbstr {
public:
    Tbstr() = default;
    // A copy of text; throws std::bad_alloc when none can be made.
    explicit Tbstr(std::u16string_view text);
    ~Tbstr() { SysFreeString(value); }
    Tbstr(Tbstr&& other) noexcept : value(std::exchange(other.value, nullptr)) {}
    Tbstr& operator=(Tbstr&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }

    BSTR get() const noexcept { return value; }
    // Hands the string over to whoever frees it next.
    BSTR release() noexcept { return std::exchange(value, nullptr); }
    // Where a call stores a new string; the one held before is freed.
    BSTR* place() noexcept {
        SysFreeString(std::exchange(value, nullptr));
        return &value;
    }

private:
    BSTR value = nullptr;
};

// The text of a BSTR (null is the empty string).
std::u16string textOf(BSTR text);

// An interface reference that releases itself.
template <typename Tinterface> class TcomRef {
public:
    TcomRef() = default;
    // Takes over a reference already counted.
    static TcomRef adopt(Tinterface* object) noexcept {
        TcomRef ref;
        ref.object = object;
        return ref;
    }
    // Counts a reference of its own.
    static TcomRef share(Tinterface* object) noexcept {
        if (object != nullptr) object->AddRef();
        return adopt(object);
    }
    ~TcomRef() {
        if (object != nullptr) object->Release();
    }
    TcomRef(const TcomRef& other) noexcept : TcomRef(share(other.object)) {}
    TcomRef(TcomRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    TcomRef& operator=(TcomRef other) noexcept {
        std::swap(object, other.object);
        return *this;
    }

    Tinterface* get() const noexcept { return object; }
    Tinterface* operator->() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }
    Tinterface* release() noexcept { return std::exchange(object, nullptr); }
    // Where a call stores a new reference; the one held before is released.
    Tinterface** place() noexcept {
        if (Tinterface* held = std::exchange(object, nullptr)) held->Release();
        return &object;
    }

private:
    Tinterface* object = nullptr;
};

// IDispatch of an object of ours without a type library: callers bind its
// members by name.
class TuntypedDispatch : public TcomObject<IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info != nullptr) *info = nullptr;
        return DISP_E_BADINDEX;
    }

protected:
    void* findInterface(REFIID id) override {
        return IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch)
                   ? static_cast<IDispatch*>(this)
                   : nullptr;
    }
};

// A VARIANT that clears itself.
class Tvariant {
public:
    Tvariant() noexcept { VariantInit(&value); }
    ~Tvariant() { VariantClear(&value); }
    Tvariant(Tvariant&& other) noexcept : value(other.value) { VariantInit(&other.value); }
    Tvariant& operator=(Tvariant&& other) noexcept {
        std::swap(value, other.value);
        return *this;
    }
    Tvariant(const Tvariant&) = delete;
    Tvariant& operator=(const Tvariant&) = delete;

    static Tvariant integer(int number) noexcept;
    static Tvariant boolean(bool flag) noexcept;
    static Tvariant single(float number) noexcept;
    static Tvariant text(std::u16string_view text);
    // Counts a reference of its own; null stays a null object.
    static Tvariant object(IDispatch* object) noexcept;
    // The marker of an optional argument left out.
    static Tvariant missing() noexcept;

    VARIANT& get() noexcept { return value; }
    const VARIANT& get() const noexcept { return value; }
    // A cleared VARIANT to be filled by a call.
    VARIANT* out() noexcept {
        VariantClear(&value);
        return &value;
    }

private:
    VARIANT value;
};

// The arguments of one call, in the member's order.
using Targuments = std::vector<Tvariant>;

template <typename... Tvalues> Targuments argumentsOf(Tvalues&&... values) {
    Targuments list;
    list.reserve(sizeof...(Tvalues));
    (list.push_back(std::forward<Tvalues>(values)), ...);
    return list;
}

// The format of a button face's pixels: 32 bits, 0xAARRGGBB, top row first.
BITMAPINFO pictureFormat(int width, int height) noexcept;

// A picture (IPictureDisp) of the pixels in that format, owning its bitmap.
// Throws std::invalid_argument when the pixels do not fill it and
// std::runtime_error when the system makes none.
TcomRef<IDispatch> pictureOf(int width, int height, const std::vector<std::uint32_t>& pixels);

// True for the marker of an optional argument left out.
bool isMissing(const VARIANT& value) noexcept;

// Puts an error object for interfaceId with source and message (UTF-8)
// into the thread's error information, for a method of an interface that
// ISupportErrorInfo names; nothing when none can be made.
void setErrorInfo(REFIID interfaceId, std::u16string_view source,
                  std::string_view message) noexcept;

// The end of an IDispatch::Invoke of ours:
// catch (...) { return failedInvoke(exception, argumentError, source); }.
// A refused argument (EbadArgument) gives its code, with its position in
// argumentError. Anything else gives hresultFromCaughtException's code:
// with an EXCEPINFO, DISP_E_EXCEPTION and the code, source (when not empty)
// and the exception's message in it; without one, the code itself. With
// errorInfoFor, the message goes into the thread's error information for
// that interface as well. Only inside a handler.
HRESULT failedInvoke(EXCEPINFO* exception, UINT* argumentError, std::u16string_view source,
                     const IID* errorInfoFor = nullptr) noexcept;

// EXCEPINFO whose strings are freed with it.
struct TexceptionInfo {
    EXCEPINFO info{};
    TexceptionInfo() = default;
    ~TexceptionInfo() { clear(); }
    TexceptionInfo(const TexceptionInfo&) = delete;
    TexceptionInfo& operator=(const TexceptionInfo&) = delete;
    void clear() noexcept;
};

} // namespace tolvirak::dispatch
