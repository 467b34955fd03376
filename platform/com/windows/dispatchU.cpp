#include "platform/com/windows/dispatchU.h"

#include "platform/com/comU.h"
#include "platform/text/textU.h"
#include "platform/text/windows/wideTextU.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <new>
#include <olectl.h>
#include <stdexcept>

namespace tolvirak::dispatch {

Tbstr::Tbstr(std::u16string_view text) {
    if (text.size() > std::numeric_limits<UINT>::max() / 2) throw std::bad_alloc();
    value = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                              static_cast<UINT>(text.size()));
    if (value == nullptr) throw std::bad_alloc();
}

std::u16string textOf(BSTR text) {
    if (text == nullptr) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

Tvariant Tvariant::integer(int number) noexcept {
    Tvariant result;
    result.value.vt = VT_I4;
    result.value.lVal = number;
    return result;
}

Tvariant Tvariant::boolean(bool flag) noexcept {
    Tvariant result;
    result.value.vt = VT_BOOL;
    result.value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return result;
}

Tvariant Tvariant::single(float number) noexcept {
    Tvariant result;
    result.value.vt = VT_R4;
    result.value.fltVal = number;
    return result;
}

Tvariant Tvariant::text(std::u16string_view text) {
    Tbstr copy(text);
    Tvariant result;
    result.value.vt = VT_BSTR;
    result.value.bstrVal = copy.release();
    return result;
}

Tvariant Tvariant::object(IDispatch* object) noexcept {
    Tvariant result;
    result.value.vt = VT_DISPATCH;
    result.value.pdispVal = TcomRef<IDispatch>::share(object).release();
    return result;
}

Tvariant Tvariant::missing() noexcept {
    Tvariant result;
    result.value.vt = VT_ERROR;
    result.value.scode = DISP_E_PARAMNOTFOUND;
    return result;
}

BITMAPINFO pictureFormat(int width, int height) noexcept {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

TcomRef<IDispatch> pictureOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("the pixels do not fill the picture");
    BITMAPINFO format = pictureFormat(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        throw std::runtime_error("no bitmap of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels could be made");
    }
    std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    IDispatch* picture = nullptr;
    const HRESULT made = OleCreatePictureIndirect(&description, IID_IPictureDisp, TRUE,
                                                  reinterpret_cast<void**>(&picture));
    if (FAILED(made)) {
        DeleteObject(bitmap);
        throw std::runtime_error("no picture could be made (HRESULT " + hresultText(made) + ")");
    }
    return TcomRef<IDispatch>::adopt(picture);
}

void setErrorInfo(REFIID interfaceId, std::u16string_view source,
                  std::string_view message) noexcept {
    try {
        const std::u16string ownSource(source);
        const std::u16string description = decodeUtf8Replacing(message);
        ICreateErrorInfo* made = nullptr;
        if (FAILED(CreateErrorInfo(&made))) return;
        const auto created = TcomRef<ICreateErrorInfo>::adopt(made);
        created->SetGUID(interfaceId);
        created->SetSource(const_cast<wchar_t*>(wideChars(ownSource)));
        created->SetDescription(const_cast<wchar_t*>(wideChars(description)));
        TcomRef<IErrorInfo> info;
        if (SUCCEEDED(
                created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.place())))) {
            SetErrorInfo(0, info.get());
        }
    } catch (...) {
        // Out of memory for the text: the HRESULT alone tells the failure.
    }
}

HRESULT failedInvoke(EXCEPINFO* exception, UINT* argumentError, std::u16string_view source,
                     const IID* errorInfoFor) noexcept {
    try {
        throw;
    } catch (const EbadArgument& bad) {
        if (argumentError != nullptr) *argumentError = bad.position;
        return bad.code;
    } catch (...) {
    }
    const HRESULT code = hresultFromCaughtException();
    std::string message;
    try {
        message = caughtMessage();
    } catch (...) {
    }
    if (errorInfoFor != nullptr) setErrorInfo(*errorInfoFor, source, message);
    if (exception == nullptr) return code;
    *exception = EXCEPINFO{};
    exception->scode = code;
    try {
        if (!source.empty()) exception->bstrSource = Tbstr(source).release();
        exception->bstrDescription = Tbstr(decodeUtf8Replacing(message)).release();
    } catch (...) {
        // The code tells the failure without its text.
    }
    return DISP_E_EXCEPTION;
}

bool isMissing(const VARIANT& value) noexcept {
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

void TexceptionInfo::clear() noexcept {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    info = EXCEPINFO{};
}

} // namespace tolvirak::dispatch
