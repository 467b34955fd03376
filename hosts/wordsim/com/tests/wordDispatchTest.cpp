// The Word object model through COM: the add-in's client over the automation
// objects of the stand-in Word, in one apartment.
#include "hosts/wordsim/com/wordSimDispatchU.h"
#include "hosts/wordsim/wordSim.h"
#include "platform/system/systemServicesU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"
#include "word/com/wordDispatchU.h"
#include "word/com/wordEventsU.h"
#include "word/tests/wordModelContract.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <objbase.h>
#include <olectl.h>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace tolvirak::testing {
namespace {

using dispatch::TcomRef;
using dispatch::Tvariant;

// Starts one single-threaded apartment for the whole test binary, so the contract suite and these
// tests all run in it. TearDown balances it with CoUninitialize.
class TcomEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }
};

// Registered during static initialisation, before any test runs. gtest takes ownership of the
// environment object.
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

    void selectInNewStory(TWordApplication& word, int storyType, const std::u16string& text,
                          int caret) override {
        auto& document = sims.at(&word).lock()->activeDocument();
        document.selectInStory(document.addStory(text, storyType), caret, caret);
    }

private:
    // The stand-in behind each client, alive as long as the client's server is.
    std::map<const TWordApplication*, std::weak_ptr<TwordSim>> sims;
};

// The contract suite runs once, with this factory as its only parameter.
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

// Looks the name up with GetIDsOfNames, then calls Invoke. If the lookup fails it stops there and
// returns that HRESULT. For a property put the single value goes as the named DISPID_PROPERTYPUT
// argument, and no result is asked for.
TrawCall invoke(IDispatch& object, const wchar_t* name, WORD kind,
                std::vector<Tvariant> arguments) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    // exception and value start empty, so a failed lookup hands them back zeroed.
    TrawCall call{object.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), {}, {}};
    if (FAILED(call.result)) return call;
    std::vector<VARIANT> passed;
    // DISPPARAMS lists arguments last first, so the list {0, 99} is passed as rgvarg {99, 0}.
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
        // The client's message must name the member and its put kind, the refused value and the
        // HRESULTs involved.
        EXPECT_EQ(refusal.member(), "Range.setStart");
        for (const char* part : {"Range.Start (put)", "-5", "HRESULT 0x80020009", "0x800A1200"})
            EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }

    // The server's side of it: DISP_E_EXCEPTION with the reason in EXCEPINFO.
    TrawCall selection = invoke(*server.get(), L"Selection", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(selection.result, S_OK);
    // Called on the selection object itself, as a method with the two positional arguments 0 and
    // 99.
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
    // The caller of Invoke owns the strings that the server put in EXCEPINFO.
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
    // Each case reaches a different rejection in the server's Invoke. An unknown name fails in
    // GetIDsOfNames. A get of Expand finds no get handler, since Expand is only a method. Text
    // where Start's put needs an integer fails conversion. Any argument to Select, which has no
    // parameters, is one too many. The Text get is the control case that succeeds.
    const Tcase cases[] = {
        {L"NoSuchMember", DISPATCH_PROPERTYGET, false, DISP_E_UNKNOWNNAME},
        {L"Expand", DISPATCH_PROPERTYGET, false, DISP_E_MEMBERNOTFOUND}, // a method
        {L"Start", DISPATCH_PROPERTYPUT, true, DISP_E_TYPEMISMATCH},
        {L"Select", DISPATCH_METHOD, true, DISP_E_BADPARAMCOUNT},
        {L"Text", DISPATCH_PROPERTYGET, false, S_OK},
    };
    TrawCall range = invoke(*server.get(), L"Selection", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(range.result, S_OK);
    // From here on, the calls go to the selection's Range object, not to the selection.
    range = invoke(*range.value.get().pdispVal, L"Range", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(range.result, S_OK);
    for (const auto& c : cases) {
        // The wide name is reinterpreted as char16_t, which holds on Windows, where wchar_t is 16
        // bits.
        SCOPED_TRACE(encodeUtf8(reinterpret_cast<const char16_t*>(c.name)));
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
    // Closing without saving leaves only the document that newWordSim started with.
    added->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
    EXPECT_EQ(sim->documentCount(), 1);
}

TEST_F(TwordDispatchTest, AButtonFaceArrivesPixelForPixel) {
    const auto bar = word->CommandBars()->Add(u"faces", msoBarTop, true);
    const auto button = bar->AddControl(msoControlButton, 0, true);
    // These values have full, partial and zero alpha, so the comparison also covers the alpha
    // byte.
    const std::vector<std::uint32_t> pixels{0xFF102030u, 0x80FFFFFFu, 0x00000000u,
                                            0xFFABCDEFu, 0x11223344u, 0xFF000001u};
    // On the server side, the Picture put reads the picture's bitmap back into pixels from the top
    // row down.
    button->setPicture(3, 2, pixels);
    const auto* held = sim->commandBar(u"faces");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->controls.at(0)->pictureWidth, 3);
    EXPECT_EQ(held->controls.at(0)->pictureHeight, 2);
    EXPECT_EQ(held->controls.at(0)->picture, pixels);
}

// A bar with a button and a drop-down list of two entries, by their tags.
struct TeventControls {
    std::shared_ptr<TWordCommandBarControl> button;
    std::shared_ptr<TWordCommandBarControl> list;
};

// Both controls are temporary. The list's second entry is "do", which the change handler in the
// next test expects to read back.
TeventControls eventControls(TWordApplication& word) {
    const auto bar = word.CommandBars()->Add(u"events", msoBarTop, true);
    TeventControls controls{bar->AddControl(msoControlButton, 0, true),
                            bar->AddControl(msoControlDropdown, 0, true)};
    controls.button->setTag(u"button");
    controls.list->setTag(u"list");
    controls.list->AddItem(u"yek", 0);
    controls.list->AddItem(u"do", 0);
    return controls;
}

TEST_F(TwordDispatchTest, ClickAndChangeReachTheSubscriberWhileHeld) {
    auto controls = eventControls(*word);
    int clicks = 0;
    std::vector<std::u16string> chosen;
    auto clicked = controls.button->subscribeClick([&] { ++clicks; });
    auto changed = controls.list->subscribeChange([&] { chosen.push_back(controls.list->Text()); });
    // Each subscription advises one sink to the server.
    EXPECT_EQ(wordsim::advisedSinks(), 2);
    EXPECT_TRUE(sim->userClicksControl(u"events", u"button"));
    EXPECT_TRUE(sim->userChoosesEntry(u"events", u"list", 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(chosen, std::vector<std::u16string>{u"do"}) << "the handler reads Word back";

    // Dropping the change subscription unadvises its sink at once, even though the client still
    // holds the list object.
    changed.reset();
    EXPECT_EQ(wordsim::advisedSinks(), 1) << "unadvised while the client holds the list";
    EXPECT_EQ(dispatch::liveEventSinks(), 1);
    EXPECT_TRUE(sim->userChoosesEntry(u"events", u"list", 1));
    EXPECT_EQ(chosen.size(), 1u) << "no call after the subscription is dropped";

    // What the subscription holds keeps Word's objects alive without the client.
    controls = {};
    word.reset();
    server = {};
    EXPECT_TRUE(sim->userClicksControl(u"events", u"button"));
    EXPECT_EQ(clicks, 2);
    // Releasing the last subscription unadvises it and frees every automation object the server
    // made.
    clicked.reset();
    EXPECT_EQ(wordsim::advisedSinks(), 0);
    EXPECT_EQ(dispatch::liveEventSinks(), 0);
    EXPECT_EQ(wordsim::liveDispatchObjects(), 0);
    // With no sink advised, a click reaches no handler.
    EXPECT_TRUE(sim->userClicksControl(u"events", u"button"));
    EXPECT_EQ(clicks, 2);
}

TEST_F(TwordDispatchTest, AControlHasOnlyItsOwnKindOfEvent) {
    const auto controls = eventControls(*word);
    // A button has only the click interface and a list only the change interface, so a
    // subscription of the other kind is refused.
    EXPECT_THROW(controls.button->subscribeChange([] {}), EwordCallRefused);
    EXPECT_THROW(controls.list->subscribeClick([] {}), EwordCallRefused);
    controls.button->Delete();
    // Once the control is deleted, its Type call is refused, so the server offers it no event
    // interfaces at all.
    EXPECT_THROW(controls.button->subscribeClick([] {}), EwordCallRefused)
        << "a deleted control has no events";
    // The refused subscriptions left no sink advised.
    EXPECT_EQ(wordsim::advisedSinks(), 0);
    EXPECT_EQ(dispatch::liveEventSinks(), 0);
}

TEST_F(TwordDispatchTest, AHandlerThatThrowsBreaksNeitherWordNorLaterEvents) {
    word->ActiveDocument()->Range(0, 0)->setText(u"salam ketab");
    auto controls = eventControls(*word);
    // One handler throws a std::exception and the other throws an int, which is no std::exception.
    const std::function<void()> failures[] = {[] { throw std::runtime_error("handler failed"); },
                                              [] { throw 42; }};
    for (const auto& fail : failures) {
        int failing = 0;
        int later = 0;
        // Each kind of event has two handlers, and the first one throws. The second must still be
        // called each time.
        auto first = word->subscribeWindowSelectionChange([&](const auto&) {
            ++failing;
            fail();
        });
        auto second = word->subscribeWindowSelectionChange([&](const auto&) { ++later; });
        auto click = controls.button->subscribeClick([&] {
            ++failing;
            fail();
        });
        auto laterClick = controls.button->subscribeClick([&] { ++later; });
        // Two rounds, each with one selection change and one click. That is four calls of each
        // handler kind per failure, as counted below.
        for (int i = 0; i < 2; ++i) {
            EXPECT_NO_THROW(word->Selection()->SetRange(i, 5));
            EXPECT_TRUE(sim->userClicksControl(u"events", u"button"));
        }
        EXPECT_EQ(failing, 4);
        EXPECT_EQ(later, 4);
        // The Start of 1 comes from the second SetRange, so the call that raised the event
        // completed despite the throwing handler.
        EXPECT_EQ(word->Selection()->Start(), 1) << "the call that raised the event was made";
    }
    // All four subscriptions end with each loop iteration, so no sink is left.
    EXPECT_EQ(wordsim::advisedSinks(), 0);
}

// Gives a null reference on failure. adopt takes over the reference that QueryInterface added.
template <typename Tinterface> TcomRef<Tinterface> queried(IUnknown& object, REFIID id) {
    Tinterface* found = nullptr;
    if (FAILED(object.QueryInterface(id, reinterpret_cast<void**>(&found)))) return {};
    return TcomRef<Tinterface>::adopt(found);
}

// Null when the object is no connection point container, or has no point for that interface.
TcomRef<IConnectionPoint> pointOf(IUnknown& object, REFIID events) {
    const auto container =
        queried<IConnectionPointContainer>(object, IID_IConnectionPointContainer);
    IConnectionPoint* point = nullptr;
    if (!container || FAILED(container->FindConnectionPoint(events, &point))) return {};
    return TcomRef<IConnectionPoint>::adopt(point);
}

// The sinks advised to a connection point, with their cookies.
std::vector<CONNECTDATA> connectionsOf(IConnectionPoint& point) {
    IEnumConnections* raw = nullptr;
    EXPECT_EQ(point.EnumConnections(&raw), S_OK);
    const auto connections = TcomRef<IEnumConnections>::adopt(raw);
    // At most four are asked for. S_FALSE is expected, which means fewer exist, so the result
    // holds every connection. The caller owns the pUnk reference in each entry.
    std::vector<CONNECTDATA> found(4);
    ULONG fetched = 0;
    EXPECT_EQ(connections->Next(4, found.data(), &fetched), S_FALSE);
    found.resize(fetched);
    return found;
}

TEST_F(TwordDispatchTest, TheServersConnectionPoints) {
    // The application: the three event interfaces that have WindowSelectionChange.
    IUnknown& application = *server.get();
    for (const IID& events : {dispatch::applicationEvents2Id, dispatch::applicationEvents3Id,
                              dispatch::applicationEvents4Id}) {
        const auto point = pointOf(application, events);
        ASSERT_TRUE(point);
        IID answered{};
        EXPECT_EQ(point->GetConnectionInterface(&answered), S_OK);
        EXPECT_TRUE(IsEqualIID(answered, events));
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(point->GetConnectionPointContainer(&container), S_OK);
        // The container reached through the point must have the same COM identity as the
        // application, so both are compared through IUnknown.
        EXPECT_EQ(queried<IUnknown>(*container, IID_IUnknown).get(),
                  queried<IUnknown>(application, IID_IUnknown).get());
        // Releases the reference that GetConnectionPointContainer added.
        container->Release();
    }
    const IID wordsOldEvents = {
        0x000209F7, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    // No point is offered for an identifier that the application does not list.
    EXPECT_FALSE(pointOf(application, wordsOldEvents));
    // Button events belong only to command bar controls.
    EXPECT_FALSE(pointOf(application, dispatch::commandBarButtonEventsId));
    TrawCall selection = invoke(*server.get(), L"Selection", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(selection.result, S_OK);
    IDispatch& selectionObject = *selection.value.get().pdispVal;
    EXPECT_FALSE(queried<IConnectionPointContainer>(selectionObject, IID_IConnectionPointContainer))
        << "the selection raises no events";

    const auto container =
        queried<IConnectionPointContainer>(application, IID_IConnectionPointContainer);
    IEnumConnectionPoints* rawPoints = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&rawPoints), S_OK);
    const auto points = TcomRef<IEnumConnectionPoints>::adopt(rawPoints);
    // Asking for four points returns all three with S_FALSE. Each point handed out carries a
    // reference that the loop below releases.
    IConnectionPoint* listed[4] = {};
    ULONG fetched = 0;
    EXPECT_EQ(points->Next(4, listed, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i)
        listed[i]->Release();

    // The client's sink, as Word sees it: advised to the newest interface.
    const auto point = pointOf(application, dispatch::applicationEvents4Id);
    const auto olderPoint = pointOf(application, dispatch::applicationEvents2Id);
    EXPECT_TRUE(connectionsOf(*point.get()).empty());
    std::function<void()> fail;
    auto subscription = word->subscribeWindowSelectionChange([&](const auto&) { fail(); });
    const auto connections = connectionsOf(*point.get());
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_TRUE(connectionsOf(*olderPoint.get()).empty());
    // adopt takes over the reference handed out in pUnk.
    const auto sink = TcomRef<IUnknown>::adopt(connections[0].pUnk);
    const auto events = queried<IDispatch>(*sink.get(), dispatch::applicationEvents4Id);
    ASSERT_TRUE(events) << "the sink answers the event interface";

    // The handler's failure comes back as DISP_E_EXCEPTION with its HRESULT
    // and message in EXCEPINFO, or as the HRESULT itself without one; an
    // event that the sink does not handle is answered with S_OK.
    VARIANT argument;
    VariantInit(&argument);
    // The argument points at the selection without adding a reference, and it is never cleared.
    // selection keeps the object alive meanwhile.
    argument.vt = VT_DISPATCH;
    argument.pdispVal = &selectionObject;
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    struct Tcase {
        const char* name;
        std::function<void()> fail;
        HRESULT code;
        std::u16string message;
    };
    // Each case maps a kind of throw to the HRESULT and the description that the sink must report.
    const Tcase cases[] = {
        {"an error", [] { throw std::runtime_error("handler failed"); }, E_FAIL, u"handler failed"},
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, u"std::bad_alloc"},
        {"not a std::exception", [] { throw 42; }, E_FAIL, u"an exception of an unknown kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fail = c.fail;
        dispatch::TexceptionInfo exception;
        // With an EXCEPINFO, the sink answers DISP_E_EXCEPTION and fills it in.
        EXPECT_EQ(events->Invoke(dispatch::windowSelectionChangeId, IID_NULL, LOCALE_USER_DEFAULT,
                                 DISPATCH_METHOD, &parameters, nullptr, &exception.info, nullptr),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(exception.info.scode, c.code);
        EXPECT_EQ(dispatch::textOf(exception.info.bstrDescription), c.message);
        // Without an EXCEPINFO, the same failure comes back as the HRESULT itself.
        EXPECT_EQ(events->Invoke(dispatch::windowSelectionChangeId, IID_NULL, LOCALE_USER_DEFAULT,
                                 DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr),
                  c.code);
    }
    EXPECT_EQ(events->Invoke(99, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                             nullptr, nullptr, nullptr),
              S_OK);

    // Cookies that a point does not know, and a sink without the interface.
    EXPECT_EQ(point->Unadvise(connections[0].dwCookie + 1), CONNECT_E_NOCONNECTION);
    // The server's unadvise matches both cookie and interface, so the right cookie on another
    // interface's point finds nothing.
    EXPECT_EQ(olderPoint->Unadvise(connections[0].dwCookie), CONNECT_E_NOCONNECTION);
    DWORD cookie = 0;
    // The selection does not answer the event interface, so it cannot be advised as a sink.
    EXPECT_EQ(point->Advise(&selectionObject, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(wordsim::advisedSinks(), 1);
    subscription.reset();
    // Dropping the subscription unadvises the sink, so the point lists none.
    EXPECT_TRUE(connectionsOf(*point.get()).empty());
    EXPECT_EQ(wordsim::advisedSinks(), 0);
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
    // The spy lives on the test's stack, so its reference count is not tracked.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        if (block != nullptr) ++held;
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL spied) override {
        // Only blocks marked as spied count down, so frees of blocks made before registration do
        // not skew the count.
        if (block != nullptr && spied) --held;
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** newBlock,
                                        BOOL spied) override {
        // A realloc counts as freeing the old block here and holding the new one in PostRealloc.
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

// Calls that pass strings and objects both ways, and a refused one; events
// to a handler that reads the selection and then fails. The events seen.
int busyRound(TWordApplication& word) {
    int events = 0;
    auto subscription =
        word.subscribeWindowSelectionChange([&](const std::shared_ptr<TWordSelection>& selection) {
            if (++events > 1)
                throw std::runtime_error("handler failed at " + std::to_string(selection->Start()));
        });
    auto document = word.ActiveDocument();
    auto range = document->Range(0, 0);
    range->setText(u"salam ketab ");
    range->Expand(wdStory);
    (void)range->Text();
    (void)range->Words()->Item(1)->Text();
    range->Font()->setName(u"Tahoma");
    (void)range->Font()->Name();
    (void)document->FullName();
    word.setStatusBar(u"تبدیل");
    // This SetRange and the one at the end of the round are the two selection changes that each
    // round raises.
    word.Selection()->SetRange(0, 5);
    (void)word.FontNames()->Item(1);
    // The FormattedText put passes a range object back to the server, which must find the model
    // range behind it.
    range->setFormattedText(document->Range(0, 5)->FormattedText());
    try {
        // This call is refused, which sends a description string back through EXCEPINFO.
        range->setEnd(-1);
    } catch (const EwordCallRefused&) {
    }
    (void)word.CommandBars()->Item(u"Text")->FindControl(u"none");
    word.Selection()->SetRange(1, 4);
    return events;
}

TEST_F(TwordDispatchTest, NothingIsLeftHeldOverManyCalls) {
    // The fixture's client and server are released first, so only what this test creates is
    // counted.
    word.reset();
    server = {};
    const int objectsBefore = wordsim::liveDispatchObjects();
    EXPECT_EQ(objectsBefore, 0) << "every earlier test released all it reached";

    // Freed BSTRs go to the allocator, not to a cache of them.
    using TsetOaNoCache = void(WINAPI*)();
    // SetOaNoCache is looked up by name in oleaut32 at run time.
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
    // Twenty warm-up rounds come first, so one-time allocations are already in the count before
    // the measured rounds.
    for (int i = 0; i < 20; ++i)
        busyRound(*client);
    const long warm = spy.held;
    int events = 0;
    for (int i = 0; i < 500; ++i)
        events += busyRound(*client);
    const long after = spy.held;
    EXPECT_GE(events, 1000) << "two changes of the selection in each round";
    // The client still holds the application object, so exactly one automation object is live.
    EXPECT_EQ(wordsim::liveDispatchObjects(), 1) << "only the application, which the client holds";
    EXPECT_EQ(wordsim::advisedSinks(), 0);
    EXPECT_EQ(dispatch::liveEventSinks(), 0);
    client.reset();
    EXPECT_EQ(wordsim::liveDispatchObjects(), 0);
    CoRevokeMallocSpy();

    EXPECT_EQ(withProbe - start, 1)
        << "the spy must see BSTRs for the count below to mean anything";
    // More than ten strings per round over 500 rounds means that even one leaked string per round
    // would exceed 50.
    EXPECT_LT(after - warm, 50) << "500 rounds, each with more than ten strings";
}

} // namespace
} // namespace tolvirak::testing
