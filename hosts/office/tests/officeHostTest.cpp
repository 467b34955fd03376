// The built library as Office meets it: registered by regsvr32 into the
// test's Wine prefix, created by its program identifier, connected with the
// stand-in Word behind IDispatch, its ribbon asked for and clicked through
// the callbacks by name, and keys typed through its real keyboard hook.
#include "hosts/office/tests/officeHostFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>
#include <windows.h>

namespace tolvirak::office {
namespace {

// SetUp has already run regsvr32, so this test reads what registration wrote and then undoes it by
// hand. defaultText gives "(none)" when a value is missing or is not text, so a missing key fails
// the comparison instead of throwing.
TEST_F(OfficeHost, RegistrationWritesTheKeysOfficeReadsAndTakesThemAway) {
    const auto classes = TregistryRoot::classesRoot;
    const std::u16string classKey = u"CLSID\\{6684C5EE-F2E2-4049-855E-78759067FF5D}";
    const std::u16string addInKey = officeAddInKey(u"Word", programId);
    const std::u16string typeLibraryKey = u"TypeLib\\{FF894F65-9097-44CE-877A-721D5D2DEE18}";
    EXPECT_EQ(defaultText(classes, classKey), u"tolvirak Object");
    // equivalent compares the files themselves, so the path written in InprocServer32 matches even
    // if it is spelled differently from libraryFile.
    EXPECT_TRUE(std::filesystem::equivalent(
        std::filesystem::path(defaultText(classes, classKey + u"\\InprocServer32")), libraryFile));
    EXPECT_EQ(defaultText(classes, classKey + u"\\InprocServer32", u"ThreadingModel"),
              u"Apartment");
    EXPECT_EQ(defaultText(classes, classKey + u"\\ProgID"), programId);
    EXPECT_EQ(defaultText(classes, classKey + u"\\TypeLib"),
              u"{FF894F65-9097-44CE-877A-721D5D2DEE18}");
    EXPECT_EQ(defaultText(classes, programId + u"\\Clsid"),
              u"{6684C5EE-F2E2-4049-855E-78759067FF5D}");
    EXPECT_EQ(defaultText(classes, typeLibraryKey + u"\\1.0"), u"Tolvirak_for_office Library");
    auto& registry = platformRegistry();
    const auto machine = TregistryRoot::localMachine;
    EXPECT_EQ(registry.readValue(machine, addInKey, u"FriendlyName"), TregistryValue(u"tolvirak"));
    EXPECT_EQ(registry.readValue(machine, addInKey, u"Description"), TregistryValue(u""));
    EXPECT_EQ(registry.readValue(machine, addInKey, u"LoadBehavior"),
              TregistryValue(std::uint32_t{3}));
    EXPECT_EQ(registry.readValue(machine, addInKey, u"CommandLineSafe"),
              TregistryValue(std::uint32_t{0}));
    EXPECT_TRUE(catcher.forms().empty()) << "registering runs unattended";

    // The host is dropped first so the add-in object is released before its registration goes.
    host.reset();
    ASSERT_EQ(runRegsvr32(libraryFile, true), 0u);
    // Clearing registered keeps TearDown from running the unregistration a second time and
    // expecting it to succeed again.
    registered = false;
    for (const auto& key : {classKey, programId, typeLibraryKey}) {
        EXPECT_FALSE(registry.keyExists(classes, key)) << encodeUtf8(key);
    }
    EXPECT_FALSE(registry.keyExists(machine, addInKey));
    // The host's constructor creates the object by its program identifier and throws on a failed
    // HRESULT. With the keys gone, creation must fail.
    EXPECT_THROW(TofficeHost{programId}, std::runtime_error) << "no longer registered";
}

TEST_F(OfficeHost, ConnectsAndDescribesItsRibbon) {
    connect();
    // A second connection while connected is refused with E_UNEXPECTED. The refusal leaves error
    // information on the thread, which the next line checks.
    EXPECT_EQ(host->connect(application.get()), E_UNEXPECTED);
    EXPECT_NE(TofficeHost::errorInfoText(), u"");
    EXPECT_EQ(host->customUI(u"Microsoft.Word.Document"), ribbonDescriptionXml());
    // Only Word's document ribbon gets a description; any other ribbon id gets an empty one.
    EXPECT_EQ(host->customUI(u"Microsoft.Outlook.Mail.Read"), u"");

    // Every control of the description answers its callbacks, both ways.
    const auto xml = ribbonDescriptionXml();
    int controls = 0;
    // The loop scans for each ` id="`; the next search starts one past the match. Take `<button
    // id="b" getLabel="x"/>`: start skips the five characters of ` id="` to reach b, and id runs
    // to the next quote, giving "b". element runs from the match to the next '>', so only
    // attributes written after id are searched for getLabel.
    for (std::size_t at = xml.find(u" id=\""); at != std::u16string::npos;
         at = xml.find(u" id=\"", at + 1)) {
        const auto start = at + 5;
        const auto id = xml.substr(start, xml.find(u'"', start) - start);
        const auto element = xml.substr(at, xml.find(u'>', at) - at);
        if (!contains(element, u"getLabel")) continue;
        ++controls;
        SCOPED_TRACE(encodeUtf8(id));
        // Office may hand the value back through a last argument by reference or as the call's
        // result. Both ways must give the same label.
        EXPECT_EQ(host->getText(u"ribbonGetLabel", id, Tanswer::byReference),
                  host->getText(u"ribbonGetLabel", id, Tanswer::asResult));
    }
    // This guards against the scan matching nothing and the loop passing vacuously.
    EXPECT_GT(controls, 10);
    EXPECT_EQ(host->getText(u"ribbonGetLabel", convertSelectionButton), u"تبدیل  منتخب به "
                                                                        u"فارسی ");
    // The getter's value comes back by reference and must be a VT_BOOL. Comparing with
    // VARIANT_FALSE treats any nonzero value as pressed, enabled or visible.
    const auto flag = [&](const std::u16string& callback, const std::u16string& id) {
        const Tvariant value = host->call(callback, id, {}, Tanswer::byReference, true);
        EXPECT_EQ(V_VT(&value.get()), VT_BOOL);
        return V_BOOL(&value.get()) != VARIANT_FALSE;
    };
    EXPECT_FALSE(flag(u"ribbonGetEnabled", u"editLatinAdxRibbonEdit")) << "off at start";
    EXPECT_FALSE(flag(u"ribbonGetVisible", u"newVersionAvailableButton"));
    EXPECT_TRUE(flag(u"ribbonGetVisible", convertSelectionButton));
    EXPECT_FALSE(flag(u"ribbonGetPressed", numbersCheckBox));

    // The pictures are bitmaps of their list (32 x 32) or their own glyph.
    for (const auto& [id, size] :
         {std::pair{automaticConversionButton, 32}, std::pair{rightToLeftButton, 16}}) {
        SCOPED_TRACE(encodeUtf8(id));
        Tvariant image = host->call(u"ribbonGetImage", id, {}, Tanswer::asResult, true);
        ASSERT_EQ(V_VT(&image.get()), VT_DISPATCH);
        IPicture* picture = nullptr;
        ASSERT_EQ(V_DISPATCH(&image.get())
                      ->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)),
                  S_OK);
        SHORT type = 0;
        OLE_XSIZE_HIMETRIC width = 0;
        EXPECT_EQ(picture->get_Type(&type), S_OK);
        EXPECT_EQ(type, PICTYPE_BITMAP);
        EXPECT_EQ(picture->get_Width(&width), S_OK);
        // The width is in HIMETRIC, where 2540 units make an inch, and MulDiv turns it into pixels
        // at 96 per inch. For example, 32 pixels are stored as about 847, and 847 × 96 / 2540
        // rounds to 32.
        EXPECT_EQ(MulDiv(width, 96, 2540), size);
        // This balances the reference that QueryInterface added.
        picture->Release();
    }

    // What Office may get wrong is refused, and nothing crosses COM.
    EXPECT_THROW(host->getText(u"ribbonGetLabel", u"noSuchControl"), std::runtime_error);
    // ribbonOnAction takes the control alone, so an extra integer argument makes the call fail.
    // The call then throws, naming the callback.
    EXPECT_THROW(
        host->call(u"ribbonOnAction", convertSelectionButton, argumentsOf(Tvariant::integer(1))),
        std::runtime_error);
    // The check box answers ribbonOnCheck, not ribbonOnAction, so this call fails too.
    EXPECT_THROW(host->call(u"ribbonOnAction", numbersCheckBox), std::runtime_error);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(host->invoke(u"ribbonNoSuchCallback", none, nullptr), DISP_E_UNKNOWNNAME);
    // The upper-case name is found, and the call fails only for want of arguments. That shows the
    // lookup ignores case.
    EXPECT_EQ(host->invoke(u"RIBBONGETLABEL", none, nullptr), DISP_E_BADPARAMCOUNT)
        << "names are found without regard to case";
    // Across the whole test, at most one error box may have been read and closed.
    EXPECT_TRUE(catcher.forms().size() <= 1u) << "no error box for those";
}

TEST_F(OfficeHost, RibbonCallbacksRunTheCommands) {
    connect();
    // The ribbon must be loaded first, so the host holds a ribbon that records what the add-in
    // invalidates.
    ASSERT_EQ(host->loadRibbon(u"ribbonOnLoad"), S_OK);

    // A click of "convert the selection".
    word->typeText(u"salam");
    word->userSelect(0, 5);
    host->call(u"ribbonOnAction", convertSelectionButton);
    EXPECT_EQ(documentText(), salam + u"\r");

    // A check-box click passes the new state, which the box then shows.
    host->call(u"ribbonOnCheck", numbersCheckBox, argumentsOf(Tvariant::boolean(true)));
    EXPECT_TRUE(V_BOOL(
        &host->call(u"ribbonGetPressed", numbersCheckBox, {}, Tanswer::asResult, true).get()));
    const auto invalidated = host->invalidated();
    // Checking the box makes the add-in invalidate it on the host's ribbon, so Office would ask
    // for its state again.
    EXPECT_NE(std::find(invalidated.begin(), invalidated.end(), numbersCheckBox),
              invalidated.end());
    host->call(u"ribbonOnCheck", numbersCheckBox, argumentsOf(Tvariant::boolean(false)));
    EXPECT_FALSE(V_BOOL(
        &host->call(u"ribbonGetPressed", numbersCheckBox, {}, Tanswer::asResult, true).get()));

    // The automatic-conversion button changes its caption and picture, and
    // the ribbon is told.
    const auto captionBefore = host->getText(u"ribbonGetLabel", automaticConversionButton);
    host->call(u"ribbonOnAction", automaticConversionButton);
    EXPECT_NE(host->getText(u"ribbonGetLabel", automaticConversionButton), captionBefore);
    const auto told = host->invalidated();
    // A nonzero count is enough, since the same id may have been invalidated more than once.
    EXPECT_NE(std::count(told.begin(), told.end(), automaticConversionButton), 0);
}

// A Word call that Word refuses ends the command in the error box, which
// the host reads and closes; the next step is not taken.
TEST_F(OfficeHost, ARefusedWordCallIsShownInTheErrorBox) {
    connect();
    // Boxes read during connection are counted first, so that exactly one new box can be expected.
    const auto before = catcher.forms().size();
    word->typeText(u"salam");
    word->userSelect(0, 5);
    // Clearing the log leaves only the command's own calls in it.
    word->clearCallLog();
    word->refuseCalls("Selection.RtlPara");
    host->call(u"ribbonOnAction", rightToLeftButton);
    // The catcher's text is the caption and then each child window's text, one a line. That is why
    // the box starts with "tolvirak" and a newline.
    ASSERT_EQ(catcher.forms().size(), before + 1);
    const auto& box = catcher.forms().back();
    EXPECT_TRUE(box.starts_with(u"tolvirak\n")) << encodeUtf8(box);
    EXPECT_TRUE(contains(box, u"tolvirak error: the add-in has fired an exception.\r\n"))
        << encodeUtf8(box);
    EXPECT_TRUE(contains(box, u"RtlPara")) << encodeUtf8(box);
    const auto& calls = word->callLog();
    // Selection.RtlRun never appears in the log, showing the command stopped at the refused
    // Selection.RtlPara.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "Selection.RtlRun"), calls.end());
}

TEST_F(OfficeHost, TheAlternativesOfARestingSelectionFillTheDropDown) {
    connect();
    ASSERT_EQ(host->loadRibbon(u"ribbonOnLoad"), S_OK);
    word->activeDocument();
    word->typeText(u"salam");
    word->userSelect(0, 5);
    host->call(u"ribbonOnAction", convertSelectionButton);
    // The caret rests inside the converted word. Running messages for 900 ms lets the add-in's
    // timers find the alternatives for the resting selection.
    word->userSelect(1, 1);
    runMessagesFor(900);
    const Tvariant count =
        host->call(u"ribbonGetItemCount", alternativesDropDown, {}, Tanswer::byReference, true);
    // The count comes back by reference as a 4-byte integer. The first item's label is then read
    // by its index, 0.
    ASSERT_GE(V_I4(&count.get()), 1);
    EXPECT_EQ(host->getText(u"ribbonGetItemLabel", alternativesDropDown, Tanswer::byReference,
                            argumentsOf(Tvariant::integer(0))),
              salam);
}

// A Word without the ribbon: the bar and the context-menu entry go into
// Word's command bars through COM, and their clicks come back as Office's
// command-bar events.
TEST_F(OfficeHost, WordWithoutTheRibbonGetsTheBarAndItsClicksComeBack) {
    const std::u16string barName = u"تلویرک";
    const std::u16string convertTag = u"{2FEDB08F-FE1C-4482-9229-6EF9C8680282}";
    const std::u16string leftToRightTag = u"{84C1CE7C-B911-46C3-B4EC-E1EB809D5EE4}";
    const std::u16string menuTag = u"{600FC1BE-7DC1-45A1-BC85-3483FE52E6DE}";
    word->setVersion(u"11.0");
    connect();
    const auto* bar = word->commandBar(barName);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->controls.size(), 13u);
    const auto& menu = word->commandBar(u"Text")->controls;
    ASSERT_FALSE(menu.empty());
    // The context-menu entry is appended last to the "Text" bar. The tags are what
    // userClicksControl looks the controls up by.
    EXPECT_EQ(menu.back()->tag, menuTag);

    word->typeText(u"salam");
    word->userSelect(0, 5);
    ASSERT_TRUE(word->userClicksControl(barName, convertTag));
    EXPECT_EQ(documentText(), salam + u"\r");
    word->clearCallLog();
    ASSERT_TRUE(word->userClicksControl(barName, leftToRightTag));
    const auto& calls = word->callLog();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Selection.LtrPara"), calls.end());

    EXPECT_EQ(host->disconnect(), S_OK);
    // Disconnecting removes four of the bar's thirteen controls.
    EXPECT_EQ(word->commandBar(barName)->controls.size(), 9u) << "the temporary ones go";
}

// The library copied without its data, as a careless install leaves it:
// Word still connects it, the failed creation of the controller is told in
// an error box, the ribbon is shown, and its buttons do nothing.
class OfficeHostWithoutData : public OfficeHost {
protected:
    void SetUp() override {
        // The process id in the name keeps concurrent runs in separate folders.
        folder = std::filesystem::temp_directory_path() /
                 ("tolvirak-office-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder);
        // library must point at the copy before the base SetUp registers it, so the registered
        // library has no data beside it.
        library = folder / libraryFile.filename();
        std::filesystem::copy_file(libraryFile, library,
                                   std::filesystem::copy_options::overwrite_existing);
        OfficeHost::SetUp();
    }
    void TearDown() override {
        // The base TearDown unregisters the copy first. The error_code overload then lets a failed
        // removal pass without throwing.
        OfficeHost::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_F(OfficeHostWithoutData, ConnectsAndTellsWhatIsMissing) {
    // The fixture's connect() would fail on any error box, but exactly one is expected here, so
    // the host is connected directly.
    EXPECT_EQ(host->connect(application.get()), S_OK);
    runMessagesFor(100);
    ASSERT_EQ(catcher.forms().size(), 1u);
    EXPECT_TRUE(contains(catcher.forms()[0], u"combined.txt"))
        << encodeUtf8(catcher.forms()[0]);
    EXPECT_EQ(host->customUI(u"Microsoft.Word.Document"), ribbonDescriptionXml());
    word->typeText(u"salam");
    word->userSelect(0, 5);
    host->call(u"ribbonOnAction", convertSelectionButton);
    EXPECT_EQ(documentText(), u"salam\r") << "no controller: the button does nothing";
    EXPECT_EQ(catcher.forms().size(), 1u);
    EXPECT_EQ(host->disconnect(), S_OK);
}

TEST_F(OfficeHost, DisconnectsReconnectsAndUnloads) {
    connect();
    EXPECT_EQ(host->disconnect(), S_OK);
    // A second disconnection is answered with S_FALSE.
    EXPECT_EQ(host->disconnect(), S_FALSE);
    // Once disconnected, the add-in refuses GetCustomUI, and customUI throws.
    EXPECT_THROW(host->customUI(u"Microsoft.Word.Document"), std::runtime_error);
    connect();
    EXPECT_EQ(host->customUI(u"Microsoft.Word.Document"), ribbonDescriptionXml());
    word->typeText(u"salam");
    word->userSelect(0, 5);
    host->call(u"ribbonOnAction", convertSelectionButton);
    EXPECT_EQ(documentText(), salam + u"\r");
    EXPECT_EQ(host->disconnect(), S_OK);

    // GetModuleHandleW finds the already loaded library by its file name without loading it again.
    const HMODULE loaded = GetModuleHandleW(libraryFile.filename().wstring().c_str());
    ASSERT_NE(loaded, nullptr);
    using TcanUnloadNow = HRESULT STDAPICALLTYPE();
    auto* canUnloadNow = reinterpret_cast<TcanUnloadNow*>(
        reinterpret_cast<void*>(GetProcAddress(loaded, "DllCanUnloadNow")));
    ASSERT_NE(canUnloadNow, nullptr);
    // While the host holds the add-in object, the library reports that it cannot be unloaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "the add-in object lives";
    host.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(OfficeHostKeys, ATypedSentenceIsConvertedWordByWord) {
    connect();
    // Automatic conversion is off at start; this click turns it on, so each word is converted when
    // Space is typed.
    host->call(u"ribbonOnAction", automaticConversionButton);
    type("salam ");
    EXPECT_EQ(documentText(), salam + u" \r");
    type("khoobam ");
    EXPECT_EQ(documentText(), salam + u" " + khoobam + u" \r");
}

TEST_F(OfficeHostKeys, CtrlTConvertsTheStoryAndNeverReachesWord) {
    connect();
    type("salam khoobam");
    EXPECT_EQ(documentText(), u"salam khoobam\r") << "automatic conversion is off";
    // Ctrl+T converts the whole story. The hook keeps the key from Word, so no 't' is typed into
    // the document.
    type("t", true);
    EXPECT_EQ(documentText(), salam + u" " + khoobam + u"\r");
}

// The ribbon's edit box, a dialog: another window of Word's thread. Its
// keys, Ctrl+T too, reach no handler of the add-in and arrive as typed.
TEST_F(OfficeHostKeys, KeysOfAnotherWindowOfWordsThreadAreNotTheDocuments) {
    connect();
    host->call(u"ribbonOnAction", automaticConversionButton);
    std::vector<WPARAM> otherKeys;
    std::u16string otherText;
    // The edit box's handler returns false, so its keys go on to be translated, and its WM_CHAR
    // messages record the text as typed.
    testing::TtypingWindow other(
        L"Edit box",
        [&](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_KEYDOWN) otherKeys.push_back(wParam);
            if (message == WM_CHAR) otherText.push_back(static_cast<char16_t>(wParam));
            return false;
        },
        testing::TmessageTaking::remove, L"TolvirakEditBox");
    ASSERT_TRUE(other.focus()) << "no keyboard focus";
    type("salam ", false, &other);
    type("t", true, &other);
    // Nothing typed into the other window reached the document.
    EXPECT_EQ(documentText(), u"\r");
    // Ctrl+T arrives as the control character for T, 0x14, since T is the twentieth letter.
    EXPECT_EQ(otherText, u"salam \x14") << "Ctrl+T as typed";
    // Only key-down messages are recorded, so Ctrl appears once, before T.
    EXPECT_EQ(otherKeys, (std::vector<WPARAM>{'S', 'A', 'L', 'A', 'M', VK_SPACE, VK_CONTROL, 'T'}));

    // With focus back on Word's window, the hook converts typed words again.
    ASSERT_TRUE(window->focus());
    type("salam ");
    EXPECT_EQ(documentText(), salam + u" \r");
}

} // namespace
} // namespace tolvirak::office
