// The services on Windows: GetModuleFileNameW of this code's module,
// GetTempPathW, AddFontResourceW and GDI's list of font families.
#include "platform/system/systemServicesU.h"

#include <algorithm>
#include <windows.h>

namespace tolvirak {

namespace {

// wchar_t is 16 bits on Windows, so char16_t buffers go to the W functions as they are.
wchar_t* wide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

// Called once per family and character set, so a family already listed is skipped; returning
// nonzero keeps the enumeration going.
int CALLBACK collectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
    auto& families = *reinterpret_cast<std::vector<std::u16string>*>(list);
    std::u16string name(reinterpret_cast<const char16_t*>(font->lfFaceName));
    // "@" marks the vertical form of a family, which Word does not list.
    if (!name.empty() && name.front() != u'@' &&
        std::find(families.begin(), families.end(), name) == families.end()) {
        families.push_back(std::move(name));
    }
    return 1;
}

class TwindowsSystemServices final : public TsystemServices {
public:
    std::filesystem::path libraryFileName() override {
        HMODULE module = nullptr;
        // Finds the module holding platformSystemServices' code without raising its reference
        // count, so nothing has to be freed.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&platformSystemServices), &module)) {
            throw EsystemError("The system did not give the library's module");
        }
        return readGrowingText(
            [module](char16_t* buffer, std::size_t capacity) -> std::size_t {
                // GetModuleFileNameW returns the capacity when it truncates and 0 on failure,
                // which is the contract readGrowingText expects.
                return GetModuleFileNameW(module, wide(buffer), static_cast<DWORD>(capacity));
            },
            "the library's file name");
    }

    std::filesystem::path temporaryFolder() override {
        try {
            return readGrowingText(
                [](char16_t* buffer, std::size_t capacity) -> std::size_t {
                    // GetTempPathW returns the size it needs when the buffer is too small.
                    return GetTempPathW(static_cast<DWORD>(capacity), wide(buffer));
                },
                "the temporary folder");
        } catch (const EsystemError&) {
            // Some systems give up on a folder longer than MAX_PATH; the
            // variables that GetTempPathW reads, in its order, have it whole.
            for (const wchar_t* variable : {L"TMP", L"TEMP", L"USERPROFILE"}) {
                std::u16string folder;
                try {
                    // An unset variable makes the call return 0; readGrowingText turns that into
                    // an error, and the loop moves on to the next variable.
                    folder = readGrowingText(
                        [variable](char16_t* buffer, std::size_t capacity) -> std::size_t {
                            return GetEnvironmentVariableW(variable, wide(buffer),
                                                           static_cast<DWORD>(capacity));
                        },
                        "the temporary folder");
                } catch (const EsystemError&) {
                    continue;
                }
                // Adds the trailing separator that GetTempPathW gives. The text is never empty
                // here, since an empty read throws.
                if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
                return folder;
            }
            // Rethrows the GetTempPathW error when none of the three variables is set.
            throw;
        }
    }

    int addFontResource(const std::filesystem::path& fontFile) override {
        return AddFontResourceW(fontFile.c_str());
    }

    std::vector<std::u16string> fontFamilies() override {
        std::vector<std::u16string> families;
        // A memory device context is enough to enumerate fonts; it is deleted before the list is
        // returned.
        HDC context = CreateCompatibleDC(nullptr);
        if (context == nullptr) throw EsystemError("The system gave no device context for fonts");
        LOGFONTW wanted{};
        // An empty face name with DEFAULT_CHARSET asks for every family in every character set.
        wanted.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(context, &wanted, collectFamily, reinterpret_cast<LPARAM>(&families),
                            0);
        DeleteDC(context);
        return families;
    }
};

} // namespace

TsystemServices& platformSystemServices() {
    static TwindowsSystemServices services;
    return services;
}

} // namespace tolvirak
