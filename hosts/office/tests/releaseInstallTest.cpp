// The release zip as a user installs it: unpacked (by unpackRelease.sh, the
// setup of these tests) into a folder whose path holds Persian letters and
// blanks, registered from there with regsvr32, created and connected by the
// host that plays Office, a typed sentence converted, and unregistered
// leaving none of its keys.
#include "hosts/office/tests/officeHostFixture.h"

namespace tolvirak::office {
namespace {

// The library of the unpacked zip, found below the folder that the setup
// unpacked into (whose own name is plain ASCII).
std::filesystem::path unpackedLibrary() {
    const std::filesystem::path folder{TOLVIRAK_UNPACKED_RELEASE};
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->path().filename() == libraryFile.filename()) {
            return entry->path();
        }
    }
    return {};
}

class OfficeHostFromTheReleaseZip : public OfficeHostKeys {
protected:
    void SetUp() override {
        library = unpackedLibrary();
        ASSERT_FALSE(library.empty()) << "no " << libraryFile.filename() << " below "
                                      << TOLVIRAK_UNPACKED_RELEASE << " (scripts/package.sh)";
        OfficeHostKeys::SetUp();
    }
};

TEST_F(OfficeHostFromTheReleaseZip, RegistersConvertsATypedSentenceAndUnregistersWithoutATrace) {
    const std::u16string folder = library.parent_path().u16string();
    ASSERT_NE(folder.find(u'ت'), std::u16string::npos) << "a Persian letter in the path";
    ASSERT_NE(folder.find(u' '), std::u16string::npos) << "a blank in the path";
    const auto classes = TregistryRoot::classesRoot;
    const std::u16string classKey = u"CLSID\\{6684C5EE-F2E2-4049-855E-78759067FF5D}";
    EXPECT_TRUE(std::filesystem::equivalent(
        std::filesystem::path(defaultText(classes, classKey + u"\\InprocServer32")), library));

    // The library reads its data from its own folder: no error box.
    connect();
    host->call(u"ribbonOnAction", automaticConversionButton);
    type("salam khoobam ");
    EXPECT_EQ(documentText(), salam + u" " + khoobam + u" \r");
    EXPECT_EQ(host->disconnect(), S_OK);
    host.reset();

    ASSERT_EQ(runRegsvr32(library, true), 0u);
    registered = false;
    auto& registry = platformRegistry();
    for (const std::u16string& key :
         {classKey, programId, std::u16string(u"TypeLib\\{FF894F65-9097-44CE-877A-721D5D2DEE18}"),
          std::u16string(u"Interface\\{D2CA7133-C06E-4815-A8C8-1A88397A7DE7}")}) {
        EXPECT_FALSE(registry.keyExists(classes, key)) << encodeUtf8(key);
    }
    EXPECT_FALSE(
        registry.keyExists(TregistryRoot::localMachine, officeAddInKey(u"Word", programId)));
}

} // namespace
} // namespace tolvirak::office
