/*
 * Loads a type library from a file without registering it, and reads from it. It can describe what
 * registering would write: the id, version, locale, flags, help string and the interfaces that the
 * type-library marshaller serves. It can also give the two type infos of one dual interface. COM
 * out-values are held in TcomRef and Tbstr and type attributes in TtypeAttributes, so each is
 * released on every path, throws included. Loading and description throw std::runtime_error with
 * the HRESULT's text, while dualInterface answers with empty references on any failure.
 */
#include "addinFramework/windows/adxTypeLibraryU.h"

#include "addinFramework/adxComServerU.h"

#include <oleauto.h>
#include <stdexcept>
#include <string>

namespace tolvirak {

namespace {

// Gives the message form "what: text of the HRESULT".
std::runtime_error typeLibraryError(const std::string& what, HRESULT result) {
    return std::runtime_error(what + ": " + hresultText(result));
}

// The attributes of a type, released when they go.
class TtypeAttributes {
public:
    // GetTypeAttr hands out attributes that must go back to the same ITypeInfo, so info must
    // outlive this object. Copying is deleted, so the attributes are released once.
    explicit TtypeAttributes(ITypeInfo& info) : info(info) {
        const HRESULT result = info.GetTypeAttr(&attributes);
        if (FAILED(result)) throw typeLibraryError("Cannot read a type's attributes", result);
    }
    ~TtypeAttributes() { info.ReleaseTypeAttr(attributes); }
    TtypeAttributes(const TtypeAttributes&) = delete;
    TtypeAttributes& operator=(const TtypeAttributes&) = delete;
    const TYPEATTR* operator->() const { return attributes; }

private:
    ITypeInfo& info;
    TYPEATTR* attributes = nullptr;
};

// What the type library marshaller serves: dual and OLE-automation interfaces.
bool marshalledByTypeLibrary(const TYPEATTR& attributes) {
    // Dual dispinterfaces and oleautomation interfaces; all other kinds of type are left out of
    // the description.
    return (attributes.typekind == TKIND_DISPATCH && (attributes.wTypeFlags & TYPEFLAG_FDUAL)) ||
           (attributes.typekind == TKIND_INTERFACE &&
            (attributes.wTypeFlags & TYPEFLAG_FOLEAUTOMATION));
}

} // namespace

TadxLoadedTypeLibrary::TadxLoadedTypeLibrary(const std::filesystem::path& file) {
    // REGKIND_NONE loads the library without writing to the registry.
    const HRESULT result = LoadTypeLibEx(file.c_str(), REGKIND_NONE, typeLibrary.place());
    if (FAILED(result)) {
        throw typeLibraryError("Cannot load the type library of " + file.string(), result);
    }
}

TadxTypeLibrary TadxLoadedTypeLibrary::description() const {
    TadxTypeLibrary described;
    TLIBATTR* attributes = nullptr;
    HRESULT result = typeLibrary->GetLibAttr(&attributes);
    if (FAILED(result)) throw typeLibraryError("Cannot read the type library's attributes", result);
    described.id = attributes->guid;
    described.majorVersion = attributes->wMajorVerNum;
    described.minorVersion = attributes->wMinorVerNum;
    described.locale = attributes->lcid;
    described.flags = attributes->wLibFlags;
    // Released only after the needed fields have been copied out.
    typeLibrary->ReleaseTLibAttr(attributes);

    dispatch::Tbstr help;
    // Index -1 asks about the library itself; only its help string is requested.
    result = typeLibrary->GetDocumentation(-1, nullptr, help.place(), nullptr, nullptr);
    if (FAILED(result))
        throw typeLibraryError("Cannot read the type library's help string", result);
    described.helpString = dispatch::textOf(help.get());

    // A failure on any one type fails the whole description.
    const UINT count = typeLibrary->GetTypeInfoCount();
    for (UINT index = 0; index < count; ++index) {
        dispatch::TcomRef<ITypeInfo> info;
        result = typeLibrary->GetTypeInfo(index, info.place());
        if (FAILED(result))
            throw typeLibraryError("Cannot read a type of the type library", result);
        // Declared after info, so the attributes are released before info drops its reference at
        // the end of the iteration.
        const TtypeAttributes type(*info.get());
        if (!marshalledByTypeLibrary(*type.operator->())) continue;
        dispatch::Tbstr name;
        // MEMBERID_NIL names the type itself rather than one of its members.
        result = info->GetDocumentation(MEMBERID_NIL, name.place(), nullptr, nullptr, nullptr);
        if (FAILED(result)) throw typeLibraryError("Cannot read an interface's name", result);
        described.interfaces.push_back({type->guid, dispatch::textOf(name.get())});
    }
    return described;
}

TadxDualTypeInfo TadxLoadedTypeLibrary::dualInterface(REFIID riid) const {
    TadxDualTypeInfo dual;
    dispatch::TcomRef<ITypeInfo> found;
    if (FAILED(typeLibrary->GetTypeInfoOfGuid(riid, found.place()))) return dual;
    {
        const TtypeAttributes type(*found.get());
        if (type->typekind != TKIND_DISPATCH || !(type->wTypeFlags & TYPEFLAG_FDUAL)) return dual;
    }
    HREFTYPE functions = 0;
    dispatch::TcomRef<ITypeInfo> functionsInfo;
    // For a dual dispinterface, the implemented type at index -1 is its interface side, the
    // function table through which Invoke calls.
    if (FAILED(found->GetRefTypeOfImplType(-1, &functions)) ||
        FAILED(found->GetRefTypeInfo(functions, functionsInfo.place()))) {
        return dual;
    }
    // Both references are set only after every step succeeded, so the result has either both or
    // neither.
    dual.dispatch = std::move(found);
    dual.functions = std::move(functionsInfo);
    return dual;
}

} // namespace tolvirak
