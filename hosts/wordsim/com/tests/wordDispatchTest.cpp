// The Word object model through COM: the add-in's client over the automation
// objects of the stand-in Word, in one apartment.
#include "systemServicesU.h"
#include "temporaryFolder.h"
#include "wordDispatchU.h"
#include "wordModelContract.h"
#include "wordSim.h"
#include "wordSimDispatchU.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <objbase.h>
#include <string>
#include <windows.h>

namespace tolvirak::testing {
namespace {

using dispatch::TcomRef;
using dispatch::Tvariant;

class TcomEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }
};

const auto* const comEnvironment = ::testing::AddGlobalTestEnvironment(new TcomEnvironment);

// A stand-in Word with one document, as the contract suite starts it.
std::shared_ptr<TwordSim> newWordSim() {
    auto sim = std::make_shared<TwordSim>();
    sim->listFontFamiliesOf(&platformSystemServices());
    sim->newDocument();
    return sim;
}

class TdispatchFactory : public TwordModelFactory {
public:
    std::string name() const override { return "stand-in Word through IDispatch"; }

    std::shared_ptr<TWordApplication> newWord() override {
        auto sim = newWordSim();
        auto word = wordOverDispatch(wordsim::dispatchOfWord(sim));
        sims[word.get()] = sim;
        return word;
    }

    void setFontSize(TWordApplication& word, int start, int end, float points) override {
        sims.at(&word).lock()->activeDocument().setSize(start, end, points);
    }

    bool deliversEvents() const override { return false; }

private:
    // The stand-in behind each client, alive as long as the client's server is.
    std::map<const TWordApplication*, std::weak_ptr<TwordSim>> sims;
};

INSTANTIATE_TEST_SUITE_P(dispatch, TwordModelContract,
                         ::testing::Values(std::make_shared<TdispatchFactory>()));

class TwordDispatchTest : public ::testing::Test {
protected:
    std::shared_ptr<TwordSim> sim = newWordSim();
    TcomRef<IDispatch> server = wordsim::dispatchOfWord(sim);
    std::shared_ptr<TWordApplication> word = wordOverDispatch(server);
};

// One raw call on an object of the server.
struct TrawCall {
    HRESULT result;
    EXCEPINFO exception;
    Tvariant value;
};

TrawCall invoke(IDispatch& object, const wchar_t* name, WORD kind,
                std::vector<Tvariant> arguments) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    TrawCall call{object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), {}, {}};
    if (FAILED(call.result)) return call;
    std::vector<VARIANT> passed;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        passed.push_back(it->get());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{passed.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          static_cast<UINT>(passed.size()), kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    UINT badArgument = 0;
    call.result = object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                kind == DISPATCH_PROPERTYPUT ? nullptr : call.value.out(),
                                &call.exception, &badArgument);
    return call;
}

TEST_F(TwordDispatchTest, ARefusedCallNamesMemberHresultAndReason) {
    word->ActiveDocument()->Range(0, 0)->setText(u"salam");
    try {
        word->ActiveDocument()->Range(0, 0)->setStart(-5);
        FAIL() << "not refused";
    } catch (const EwordCallRefused& refusal) {
        const std::string message = refusal.what();
        EXPECT_EQ(refusal.member(), "Range.setStart");
        for (const char* part : {"Range.Start (put)", "-5", "HRESULT 0x80020009", "0x800A1200"})
            EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }

    // The server's side of it: DISP_E_EXCEPTION with the reason in EXCEPINFO.
    TrawCall selection = invoke(*server.get(), L"Selection", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(selection.result, S_OK);
    TrawCall refused = invoke(*selection.value.get().pdispVal, L"SetRange", DISPATCH_METHOD, [] {
        std::vector<Tvariant> list;
        list.push_back(Tvariant::integer(0));
        list.push_back(Tvariant::integer(99));
        return list;
    }());
    EXPECT_EQ(refused.result, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.exception.scode, wordsim::refusedCallScode);
    EXPECT_NE(dispatch::textOf(refused.exception.bstrDescription).find(u"99"),
              std::u16string::npos);
    SysFreeString(refused.exception.bstrSource);
    SysFreeString(refused.exception.bstrDescription);
    SysFreeString(refused.exception.bstrHelpFile);
}

TEST_F(TwordDispatchTest, CallsThatDoNotFitWordsMembersFail) {
    struct Tcase {
        const wchar_t* name;
        WORD kind;
        bool textArgument;
        HRESULT expected;
    };
    const Tcase cases[] = {
        {L"NoSuchMember", DISPATCH_PROPERTYGET, false, DISP_E_UNKNOWNNAME},
        {L"Expand", DISPATCH_PROPERTYGET, false, DISP_E_MEMBERNOTFOUND}, // a method
        {L"Start", DISPATCH_PROPERTYPUT, true, DISP_E_TYPEMISMATCH},
        {L"Select", DISPATCH_METHOD, true, DISP_E_BADPARAMCOUNT},
        {L"Text", DISPATCH_PROPERTYGET, false, S_OK},
    };
    TrawCall range = invoke(*server.get(), L"Selection", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(range.result, S_OK);
    range = invoke(*range.value.get().pdispVal, L"Range", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(range.result, S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(dispatch::utf8Of(reinterpret_cast<const char16_t*>(c.name)));
        std::vector<Tvariant> arguments;
        if (c.textArgument) arguments.push_back(Tvariant::text(u"not a number"));
        const TrawCall call =
            invoke(*range.value.get().pdispVal, c.name, c.kind, std::move(arguments));
        EXPECT_EQ(call.result, c.expected);
    }
}

TEST_F(TwordDispatchTest, OmittedArgumentsReachTheStandInAsLeftOut) {
    TtemporaryFolder folder;
    const std::u16string path = (folder.path() / "page.html").u16string();
    word->ActiveDocument()->SaveAs(path, wdFormatHTML, false, wordOmitted, false, wordOmitted,
                                   false, false, false, false, false);
    const auto& call = sim->activeDocument().saveAsCalls().at(0);
    EXPECT_EQ(call.FileName, path);
    EXPECT_EQ(call.FileFormat, wdFormatHTML);
    EXPECT_EQ(call.LockComments, false);
    EXPECT_EQ(call.Password, std::nullopt);
    EXPECT_EQ(call.WritePassword, std::nullopt);
    EXPECT_EQ(call.SaveAsAOCELetter, false);
    EXPECT_EQ(word->ActiveDocument()->FullName(), path);

    // The stand-in refuses a template, so an added document shows Template left out.
    const auto added = word->Documents()->Add(wordOmitted, wordOmitted, wordOmitted, false);
    EXPECT_FALSE(sim->document(1).isVisible());
    added->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
    EXPECT_EQ(sim->documentCount(), 1);
}

TEST_F(TwordDispatchTest, AButtonFaceArrivesPixelForPixel) {
    const auto bar = word->CommandBars()->Add(u"faces", msoBarTop, true);
    const auto button = bar->AddControl(msoControlButton, 0, true);
    const std::vector<std::uint32_t> pixels{0xFF102030u, 0x80FFFFFFu, 0x00000000u,
                                            0xFFABCDEFu, 0x11223344u, 0xFF000001u};
    button->setPicture(3, 2, pixels);
    const auto* held = sim->commandBar(u"faces");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->controls.at(0)->pictureWidth, 3);
    EXPECT_EQ(held->controls.at(0)->pictureHeight, 2);
    EXPECT_EQ(held->controls.at(0)->picture, pixels);
}

TEST_F(TwordDispatchTest, EventsAreNotBridgedYet) {
    EXPECT_THROW(word->subscribeWindowSelectionChange([](const auto&) {}), EwordEventsNotBridged);
    const auto button =
        word->CommandBars()->Add(u"events", msoBarTop, true)->AddControl(msoControlButton, 0, true);
    EXPECT_THROW(button->subscribeClick([] {}), EwordEventsNotBridged);
}

// Counts what the task allocator holds: every BSTR is allocated there.
class TallocationSpy : public IMallocSpy {
public:
    std::atomic<long> held{0};

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IMallocSpy)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        if (block != nullptr) ++held;
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL spied) override {
        if (block != nullptr && spied) --held;
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** newBlock,
                                        BOOL spied) override {
        if (block != nullptr && spied) --held;
        *newBlock = block;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override {
        if (block != nullptr) ++held;
        return block;
    }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int allocated) override { return allocated; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

// Calls that pass strings and objects both ways, and a refused one.
void busyRound(TWordApplication& word) {
    auto document = word.ActiveDocument();
    auto range = document->Range(0, 0);
    range->setText(u"salam ketab ");
    range->Expand(wdStory);
    (void)range->Text();
    (void)range->Words()->Item(1)->Text();
    range->Font()->setName(u"Tahoma");
    (void)range->Font()->Name();
    (void)document->FullName();
    word.setStatusBar(u"\u062A\u0628\u062F\u06CC\u0644");
    word.Selection()->SetRange(0, 5);
    (void)word.FontNames()->Item(1);
    range->setFormattedText(document->Range(0, 5)->FormattedText());
    try {
        range->setEnd(-1);
    } catch (const EwordCallRefused&) {
    }
    (void)word.CommandBars()->Item(u"Text")->FindControl(u"none");
}

TEST_F(TwordDispatchTest, NothingIsLeftHeldOverManyCalls) {
    word.reset();
    server = {};
    const int objectsBefore = wordsim::liveDispatchObjects();
    EXPECT_EQ(objectsBefore, 0) << "every earlier test released all it reached";

    // Freed BSTRs go to the allocator, not to a cache of them.
    using TsetOaNoCache = void(WINAPI*)();
    const auto setOaNoCache = reinterpret_cast<TsetOaNoCache>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "SetOaNoCache")));
    ASSERT_NE(setOaNoCache, nullptr);
    setOaNoCache();
    TallocationSpy spy;
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    // The spy sees BSTRs.
    const long start = spy.held;
    BSTR probe = SysAllocString(L"probe of the task allocator");
    const long withProbe = spy.held;
    SysFreeString(probe);

    auto client = wordOverDispatch(wordsim::dispatchOfWord(newWordSim()));
    for (int i = 0; i < 20; ++i)
        busyRound(*client);
    const long warm = spy.held;
    for (int i = 0; i < 500; ++i)
        busyRound(*client);
    const long after = spy.held;
    EXPECT_EQ(wordsim::liveDispatchObjects(), 1) << "only the application, which the client holds";
    client.reset();
    EXPECT_EQ(wordsim::liveDispatchObjects(), 0);
    CoRevokeMallocSpy();

    EXPECT_EQ(withProbe - start, 1)
        << "the spy must see BSTRs for the count below to mean anything";
    EXPECT_LT(after - warm, 50) << "500 rounds, each with more than ten strings";
}

} // namespace
} // namespace tolvirak::testing
