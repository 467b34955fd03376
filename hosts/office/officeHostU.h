#pragma once
// A host that plays Office for the add-in library: it registers the library
// with regsvr32, creates the add-in by its program identifier, connects it
// with a Word Application object, asks for the ribbon's description, loads
// the ribbon and calls the ribbon's callbacks by name through IDispatch, as
// Office does. The add-in's error boxes shown on the host's thread are read
// and closed. Windows only.

#include "officeAddInInterfaces.h"
#include "platform/com/windows/dispatchU.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tolvirak::office {

// Runs "regsvr32 /s [/u] library" and gives its exit code.
unsigned long runRegsvr32(const std::filesystem::path& library, bool unregister);

// The ribbon that the host shows: what the add-in invalidated.
class TribbonUI;
// The control whose callback Office calls.
dispatch::TcomRef<IRibbonControl> ribbonControl(std::u16string id);

// While it lives, each window of the add-in's forms that opens on this
// thread (an error box among them) is read and closed at once: its caption
// and the texts of its child windows, one a line.
class TformCatcher {
public:
    TformCatcher();
    ~TformCatcher();
    TformCatcher(const TformCatcher&) = delete;
    TformCatcher& operator=(const TformCatcher&) = delete;
    const std::vector<std::u16string>& forms() const;
};

// How a getter's value comes back: through a last argument by reference
// (the callbacks' documented signatures) or as the call's result.
enum class Tanswer { byReference, asResult };

class TofficeHost {
public:
    // CoCreateInstance by the program identifier, asking IDTExtensibility2.
    // Throws std::runtime_error with the HRESULT.
    explicit TofficeHost(const std::u16string& programId);
    ~TofficeHost();
    TofficeHost(const TofficeHost&) = delete;
    TofficeHost& operator=(const TofficeHost&) = delete;

    IDTExtensibility2& addin() const { return *extensibility.get(); }
    HRESULT connect(IDispatch* application);
    HRESULT disconnect();
    // The text of the thread's error information, empty when there is none.
    static std::u16string errorInfoText();

    // GetCustomUI through IRibbonExtensibility.
    std::u16string customUI(const std::u16string& ribbonId);
    // The ribbon's onLoad callback with the host's ribbon.
    HRESULT loadRibbon(const std::u16string& callback);
    // The ids that the add-in invalidated since the ribbon was loaded.
    std::vector<std::u16string> invalidated() const;

    // A callback by name with control first and then arguments; a getter's
    // value comes back. Throws std::runtime_error naming the callback and
    // the HRESULT when the call fails.
    dispatch::Tvariant call(const std::u16string& callback, const std::u16string& control,
                            std::vector<dispatch::Tvariant> arguments = {},
                            Tanswer answer = Tanswer::asResult, bool getter = false);
    std::u16string getText(const std::u16string& callback, const std::u16string& control,
                           Tanswer answer = Tanswer::byReference,
                           std::vector<dispatch::Tvariant> arguments = {});
    // Any IDispatch call of the add-in by name: the HRESULT.
    HRESULT invoke(const std::u16string& name, DISPPARAMS& parameters, VARIANT* result);

private:
    dispatch::TcomRef<IDTExtensibility2> extensibility;
    dispatch::TcomRef<IDispatch> dispatcher;
    dispatch::TcomRef<IRibbonUI> ribbon;
    TribbonUI* ribbonObject = nullptr;
};

} // namespace tolvirak::office
