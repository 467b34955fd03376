#include "platform/com/comU.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <stdexcept>

namespace tolvirak {
namespace {

constexpr GUID sampleGuid{
    0x6684C5EE, 0xF2E2, 0x4049, {0x85, 0x5E, 0x78, 0x75, 0x90, 0x67, 0xFF, 0x5D}};

TEST(Guid, WrittenWithBracesAndUpperCaseDigits) {
    EXPECT_EQ(guidToString(sampleGuid), u"{6684C5EE-F2E2-4049-855E-78759067FF5D}");
    EXPECT_EQ(guidToString(IID_IClassFactory), u"{00000001-0000-0000-C000-000000000046}");
}

TEST(Guid, ReadsWhatItWritesInEitherCase) {
    const auto upper = guidFromString(u"{6684C5EE-F2E2-4049-855E-78759067FF5D}");
    const auto lower = guidFromString(u"{6684c5ee-f2e2-4049-855e-78759067ff5d}");
    ASSERT_TRUE(upper && lower);
    EXPECT_TRUE(*upper == sampleGuid);
    EXPECT_TRUE(*lower == sampleGuid);
    const GUID top{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    EXPECT_TRUE(*guidFromString(guidToString(top)) == top);
}

TEST(Hresult, WrittenInHexWithItsName) {
    EXPECT_EQ(hresultText(S_OK), "0x00000000 (S_OK)");
    EXPECT_EQ(hresultText(CLASS_E_CLASSNOTAVAILABLE), "0x80040111 (CLASS_E_CLASSNOTAVAILABLE)");
    EXPECT_EQ(hresultText(static_cast<HRESULT>(0x80070005u)), "0x80070005");
}

TEST(Hresult, OfTheExceptionBeingHandled) {
    const auto caught = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return hresultFromCaughtException();
        }
    };
    EXPECT_EQ(caught(std::bad_alloc()), E_OUTOFMEMORY);
    EXPECT_EQ(caught(EbadArgument{E_INVALIDARG, 2}), E_INVALIDARG);
    EXPECT_EQ(caught(std::runtime_error("any")), E_FAIL);
    EXPECT_EQ(caught(42), E_FAIL);

    const auto message = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return caughtMessage();
        }
    };
    EXPECT_EQ(message(std::runtime_error("no word list")), "no word list");
    EXPECT_EQ(message(42), "an exception of an unknown kind");
}

TEST(Guid, RefusesOtherTexts) {
    const std::u16string_view refused[] = {
        u"",
        u"6684C5EE-F2E2-4049-855E-78759067FF5D",
        u"{6684C5EE-F2E2-4049-855E-78759067FF5D",
        u"{6684C5EE-F2E2-4049-855E-78759067FF5}",
        u"{6684C5EE-F2E2-4049-855E-78759067FF5D0}",
        u"{6684C5EEF-2E2-4049-855E-78759067FF5D}",
        u"{6684C5EE-F2E2-4049-855E+78759067FF5D}",
        u"{6684C5EG-F2E2-4049-855E-78759067FF5D}",
        u"{6684C5EE-F2E2-4049-855E-78759067FF5 }",
        u"(6684C5EE-F2E2-4049-855E-78759067FF5D)",
    };
    for (const auto text : refused) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_FALSE(guidFromString(text).has_value());
    }
}

struct ITestThing : IUnknown {};
constexpr IID IID_ITestThing{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0, 0, 0, 0, 0, 1}};

class TtestThing final : public TcomObject<ITestThing> {
public:
    TtestThing(bool& freed, TcomLifetime lifetime) : TcomObject(lifetime), freed(freed) {}
    ~TtestThing() override { freed = true; }

private:
    void* findInterface(REFIID riid) override {
        if (riid == IID_IUnknown || riid == IID_ITestThing) return static_cast<ITestThing*>(this);
        return nullptr;
    }
    bool& freed;
};

TEST(ComObject, LastReleaseFreesItAndTheServerCountsIt) {
    auto& server = TcomServer::instance();
    const long before = server.objectCount();
    bool freed = false;
    auto* thing = new TtestThing(freed, TcomLifetime::liveObject);
    EXPECT_EQ(server.objectCount(), before + 1);
    EXPECT_FALSE(server.canUnload());

    void* asUnknown = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_IUnknown, &asUnknown), S_OK);
    EXPECT_EQ(asUnknown, static_cast<ITestThing*>(thing));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(thing->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(thing->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    EXPECT_EQ(thing->AddRef(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_FALSE(freed);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_TRUE(freed);
    EXPECT_EQ(server.objectCount(), before);
}

// A class factory's kind: its references neither keep the library loaded
// nor free it; its maker does.
TEST(ComObject, OwnedByItsMakerNeitherCountsNorFreesItself) {
    auto& server = TcomServer::instance();
    const long before = server.objectCount();
    bool freed = false;
    {
        const auto thing = std::make_unique<TtestThing>(freed, TcomLifetime::ownedByMaker);
        EXPECT_EQ(server.objectCount(), before);
        void* asked = nullptr;
        ASSERT_EQ(thing->QueryInterface(IID_ITestThing, &asked), S_OK);
        EXPECT_EQ(thing->Release(), 0u);
        EXPECT_FALSE(freed);
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(server.objectCount(), before);
}

TEST(ComServerCounts, LocksKeepItLoaded) {
    auto& server = TcomServer::instance();
    ASSERT_TRUE(server.canUnload());
    server.lock();
    EXPECT_FALSE(server.canUnload());
    server.unlock();
    EXPECT_TRUE(server.canUnload());
}

} // namespace
} // namespace tolvirak
