/*
 * Unit tests of the preparation program, run without a screen: the current user's registry is
 * redirected to a test place, the event loop's clock moves only when a test advances it, text is
 * measured at a fixed width, and keyboard layouts go to a recording service. Scripted users queued
 * on the headless toolkit take each modal form in turn: they look, checking state or advancing the
 * clock, then click a named button or close the window. A test fails if a user's step cannot be
 * carried out. The fixture's constructor redirects the registry and removes the Keyboard Layout
 * tree, so each test starts with no Preload key.
 */
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/registry/tests/registryTestSupport.h"
#include "prepare/complexscriptU.h"
#include "prepare/mfU.h"
#include "prepare/prepareProgramU.h"
#include "prepare/tests/prepareTestSupport.h"

#include <gtest/gtest.h>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvirak {
namespace {

using testing::registryEntries;
using testing::TfailingRegistry;
using testing::TrecordingKeyboardLayouts;
using testing::TregistryEntry;
using testing::TtestRegistryPlace;

constexpr auto user = TregistryRoot::currentUser;
// The Persian layout identifier that the update is expected to write.
const std::u16string persian = u"00000429";

// A registry whose keys can be neither opened nor made.
class TrefusingRegistry final : public TmemoryRegistry {
public:
    // Every create and set throws, so the update can neither make Preload nor write to it.
    void createKey(TregistryRoot, std::u16string_view) override {
        throw EregistryError("Access denied");
    }
    void setValue(TregistryRoot, std::u16string_view, std::u16string_view,
                  const TregistryValue&) override {
        throw EregistryError("Access denied");
    }
};

class PrepareTest : public ::testing::Test {
protected:
    PrepareTest() {
        // The redirect comes first, so the deletion below acts on the redirected hive.
        place.redirectCurrentUser();
        registry.deleteTree(user, u"Keyboard Layout");
    }

    // Preload's values, sorted by name.
    std::vector<TregistryEntry> preload() {
        auto entries = registryEntries(registry, user, std::u16string(preloadKey));
        std::erase_if(entries, [](const auto& entry) { return std::get<1>(entry) == u"(key)"; });
        return entries;
    }
    // Creates the key even for an empty list, which is how the empty-key case differs from the
    // missing-key case.
    void setPreload(const std::vector<std::pair<std::u16string, TregistryValue>>& values) {
        registry.createKey(user, preloadKey);
        for (const auto& [name, value] : values)
            registry.setValue(user, preloadKey, name, value);
    }
    static TregistryEntry entry(std::u16string name, TregistryValue value) {
        return {std::u16string(preloadKey), std::move(name), std::move(value)};
    }

    // The user who waits for the buttons and then clicks one.
    static TscriptedUser clicksAfterTheWait(TmanualEventLoop& loop, const char* button) {
        // Advancing 2000 ms within the look fires the button timer, so the click lands on an
        // enabled button.
        return TscriptedUser().look([&loop](TForm&) { loop.advance(2000); }).click(button);
    }
    // The user at a message box who reads it and presses OK.
    static TscriptedUser readsMessage(std::u16string text, bool errorIcon) {
        // The box must have prepareProgramTitle as caption and the given text in MessageText, and
        // must have an ErrorIcon component exactly when errorIcon is set.
        return TscriptedUser()
            .look([text, errorIcon](TForm& box) {
                EXPECT_EQ(box.Caption(), prepareProgramTitle);
                EXPECT_EQ(static_cast<TLabel*>(box.FindComponent("MessageText"))->Caption(), text);
                EXPECT_EQ(box.FindComponent("ErrorIcon") != nullptr, errorIcon);
            })
            .click("OKButton");
    }

    TtestRegistryPlace place;
    Tregistry& registry = platformRegistry();
    TmanualEventLoop loop;
    TcurrentEventLoop current{loop};
    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    TrecordingKeyboardLayouts layouts;
};

TEST_F(PrepareTest, PersianLayoutTakesTheFirstFreeNumberUnlessNamedBefore) {
    const std::u16string other = u"00000409";
    using Tvalues = std::vector<std::pair<std::u16string, TregistryValue>>;
    // Values 1 to 11 all hold the other layout and are created out of order, so the first free
    // number is 12 whatever the creation order.
    Tvalues eleven;
    for (const char16_t* name :
         {u"7", u"3", u"11", u"1", u"9", u"5", u"2", u"10", u"4", u"8", u"6"})
        eleven.emplace_back(name, other);
    // Each case gives the Preload values before the update and the values it adds. A Persian value
    // after the first free number does not count ("a gap before it"), nor does data that is not
    // exactly 00000429, nor a name such as "01" or "a" that is not a plain number.
    const struct {
        const char* what;
        std::optional<Tvalues> before;
        std::vector<std::pair<std::u16string, TregistryValue>> added;
    } cases[] = {
        {"missing key", std::nullopt, {{u"1", persian}}},
        {"empty key", Tvalues{}, {{u"1", persian}}},
        {"another layout first", Tvalues{{u"1", other}}, {{u"2", persian}}},
        {"already second", Tvalues{{u"1", other}, {u"2", persian}}, {}},
        {"eleven others in any order", eleven, {{u"12", persian}}},
        {"a gap before it", Tvalues{{u"1", other}, {u"3", persian}}, {{u"2", persian}}},
        {"three digits", Tvalues{{u"1", u"429"}}, {{u"2", persian}}},
        {"a blank behind", Tvalues{{u"1", u"00000429 "}}, {{u"2", persian}}},
        {"empty data", Tvalues{{u"1", u""}}, {{u"2", persian}}},
        {"names that are no numbers",
         Tvalues{{u"01", persian}, {u"a", persian}},
         {{u"1", persian}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no Keyboard Layout key at all.
        registry.deleteTree(user, u"Keyboard Layout");
        if (c.before) setPreload(*c.before);
        // The expected list is the values already there plus the case's additions, sorted to match
        // the order that preload() returns.
        auto expected = preload();
        for (const auto& [name, value] : c.added)
            expected.push_back(entry(name, value));
        std::sort(expected.begin(), expected.end());

        addFarsiKeyboardLayoutToPreload(registry);
        EXPECT_EQ(preload(), expected);
    }
}

TEST_F(PrepareTest, PreloadUpdateStopsWithTheValuesName) {
    // Gives the EpreloadError's text, or "(none)" when nothing is thrown; exceptions of other
    // types propagate.
    const auto errorOf = [](auto&& update) -> std::u16string {
        try {
            update();
        } catch (const EpreloadError& error) {
            return error.text();
        }
        return u"(none)";
    };
    // A DWORD at value 1 stops the update with that value's name before anything is written, so
    // both values stay as they were.
    setPreload({{u"1", std::uint32_t{0x429}}, {u"2", persian}});
    EXPECT_EQ(errorOf([&] { addFarsiKeyboardLayoutToPreload(registry); }),
              u"Invalid data type for '1'");
    EXPECT_EQ(preload(), (std::vector{entry(u"1", std::uint32_t{0x429}), entry(u"2", persian)}));

    // The key is opened (write 1), the value refused (write 2).
    registry.deleteTree(user, u"Keyboard Layout");
    setPreload({{u"1", u"00000409"}});
    // With value 1 taken, the Persian layout goes to 2, and writing it is the refused second
    // write, so Preload keeps only its first value.
    TfailingRegistry failing(registry, 2);
    EXPECT_EQ(errorOf([&] { addFarsiKeyboardLayoutToPreload(failing); }),
              u"Failed to set data for '2'");
    EXPECT_EQ(preload(), std::vector{entry(u"1", u"00000409")});

    // A fresh empty registry: the key cannot be made, and the error names '1', the first free name
    // in a missing key.
    TrefusingRegistry refusing;
    EXPECT_EQ(errorOf([&] { addFarsiKeyboardLayoutToPreload(refusing); }),
              u"Failed to set data for '1'");
    EXPECT_FALSE(refusing.keyExists(user, preloadKey));
}

TEST_F(PrepareTest, FormsHaveTheirControlsAtTheirPlaces) {
    TApplication application(toolkit);
    auto* mf = application.CreateForm<Tmf>(TprepareServices{registry, layouts});
    auto* picture = application.CreateForm<TcomplexScriptForm>();

    EXPECT_EQ(mf->Name(), "mf");
    EXPECT_EQ(mf->Caption(), u"Preparing your system for Tolvirak");
    EXPECT_EQ(mf->ClientWidth(), 439);
    EXPECT_EQ(mf->ClientHeight(), 174);
    EXPECT_FALSE(mf->BorderIcons().biSystemMenu);
    EXPECT_FALSE(mf->BorderIcons().biMinimize);
    EXPECT_FALSE(mf->BorderIcons().biMaximize);
    EXPECT_FALSE(mf->hasCloseBox());
    EXPECT_EQ(mf->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(mf->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(mf->Color(), clBtnFace);
    EXPECT_EQ(mf->Font(),
              (TFont{.Name = u"Tahoma", .Size = 8, .Color = clWindowText, .Style = {}}));
    // Tahoma at size 8 must come out 11 pixels high.
    EXPECT_EQ(mf->Font().pixelHeight(), 11);

    const std::u16string sample =
        u"در صورتی\u200C که این متن را بدون مشکل (با حروف فارسی\u200C به درستی\u200C چسبیده شده) "
        u"مشاهده می\u200Cکنید، لطفا روی دکمهٔ Yes در پایین کلیک کنید.";
    // The length and the count of U+200C zero-width non-joiners are pinned, so losing any of those
    // invisible characters fails here.
    EXPECT_EQ(sample.size(), 126u);
    EXPECT_EQ(std::count(sample.begin(), sample.end(), u'\u200C'), 4);
    const struct {
        const char* name;
        TControl* control;
        int left, top, width, height;
        std::u16string caption;
    } places[] = {
        {"Label7", mf->Label7, 33, 22, 369, 13,
         u"This program will help you configure Windows for using Tolvirak in MS Word."},
        {"Label3", mf->Label3, 33, 46, 275, 13,
         u"Is the text below displayed correctly in Persian language:"},
        {"Label4", mf->Label4, 76, 73, 295, 39, sample},
        {"Button3", mf->Button3, 33, 128, 146, 25, u"Yes, it is diplayed correctly"},
        {"Button2", mf->Button2, 207, 128, 195, 25, u"No, it is incorrect (disconnected)"},
        {"Image1", picture->Image1, 2, 8, 888, 654, u""},
        {"Button1", picture->Button1, 416, 672, 75, 25, u"OK"},
    };
    // Each control must be found under its name through its owner and sit at the listed bounds;
    // captions are compared only for labels and buttons, so Image1's empty caption is never
    // checked.
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(place.control->Owner()->FindComponent(place.name), place.control);
        EXPECT_EQ(place.control->Left(), place.left);
        EXPECT_EQ(place.control->Top(), place.top);
        EXPECT_EQ(place.control->Width(), place.width);
        EXPECT_EQ(place.control->Height(), place.height);
        if (auto* label = dynamic_cast<TLabel*>(place.control)) {
            EXPECT_EQ(label->Caption(), place.caption);
        } else if (auto* button = dynamic_cast<TButton*>(place.control)) {
            EXPECT_EQ(button->Caption(), place.caption);
        }
    }
    EXPECT_TRUE(mf->Label7->WordWrap());
    EXPECT_FALSE(mf->Label3->WordWrap());
    EXPECT_TRUE(mf->Label4->WordWrap());
    EXPECT_EQ(mf->Label4->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(mf->Label4->Font(),
              (TFont{.Name = u"Tahoma", .Size = 8, .Color = clBlue, .Style = {}}));
    // No (Button2) comes before Yes (Button3) in tab order.
    EXPECT_EQ(mf->Button3->TabOrder(), 1);
    EXPECT_EQ(mf->Button2->TabOrder(), 0);
    // Both buttons start disabled; the running 2000 ms timer is what enables them.
    EXPECT_FALSE(mf->Button3->Enabled());
    EXPECT_FALSE(mf->Button2->Enabled());
    EXPECT_EQ(mf->buttonTimer->Interval(), 2000);
    EXPECT_TRUE(mf->buttonTimer->Enabled());

    EXPECT_EQ(picture->Name(), "complexScriptForm");
    EXPECT_EQ(picture->Caption(), u"Preparing your system for Tolvirak");
    EXPECT_EQ(picture->ClientWidth(), 892);
    EXPECT_EQ(picture->ClientHeight(), 706);
    EXPECT_TRUE(picture->hasCloseBox());
    EXPECT_EQ(picture->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(picture->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(picture->Font().pixelHeight(), 11);
    EXPECT_EQ(picture->Image1->Picture().Width, 888);
    EXPECT_EQ(picture->Image1->Picture().Height, 654);
    EXPECT_TRUE(picture->Image1->AutoSize());
    // Opaque: white ground, the blue title bar of the sketched panel.
    const auto pixel = [&](int x, int y) {
        // Pixels are stored row by row, 888 per row, so (700, 270) is index 270 * 888 + 700; a top
        // byte of FF marks an opaque pixel.
        return picture->Image1->Picture().pixels[static_cast<std::size_t>(y * 888 + x)];
    };
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(700, 270), 0xFF2B71E8u);
    EXPECT_EQ(picture->Button1->TabOrder(), 0);
    EXPECT_EQ(picture->Button1->ModalResult(), mrOk);
    EXPECT_FALSE(picture->Visible());
}

// At 1999 ms the buttons are still disabled; the 2000th ms enables them, and the timer switches
// itself off and leaves no timer running, so it fires only once.
TEST_F(PrepareTest, ButtonsWaitTwoSecondsOnce) {
    TApplication application(toolkit);
    auto* mf = application.CreateForm<Tmf>(TprepareServices{registry, layouts});
    loop.advance(1999);
    EXPECT_FALSE(mf->Button2->Enabled());
    EXPECT_FALSE(mf->Button3->Enabled());
    loop.advance(1);
    EXPECT_TRUE(mf->Button2->Enabled());
    EXPECT_TRUE(mf->Button3->Enabled());
    EXPECT_FALSE(mf->buttonTimer->Enabled());
    EXPECT_EQ(loop.runningTimers(), 0u);
    // A user cannot click before the wait is over.
    TApplication another(toolkit);
    another.CreateForm<Tmf>(TprepareServices{registry, layouts});
    // Clicking Yes at 1999 ms meets a disabled button, so the scripted user's step fails and Run
    // throws.
    toolkit.addModalUser(
        TscriptedUser().look([&](TForm&) { loop.advance(1999); }).click("Button3"));
    EXPECT_THROW(another.Run(), EscriptedUserError);
}

TEST_F(PrepareTest, YesActivatesTheLayoutAndSaysAllIsReady) {
    // A failed load goes unnoticed.
    layouts.result = 0;
    toolkit.addModalUser(TscriptedUser()
                             .look([&](TForm& mf) {
                                 // The program's start: the main form first and shown, the
                                 // picture made and hidden.
                                 auto& application = *static_cast<TApplication*>(mf.Owner());
                                 EXPECT_EQ(application.Title(), u"Prepare keyboard for Tolvirak");
                                 EXPECT_EQ(application.MainForm(), &mf);
                                 EXPECT_EQ(mf.Name(), "mf");
                                 EXPECT_TRUE(mf.ShowInTaskbar());
                                 EXPECT_TRUE(mf.Visible());
                                 EXPECT_EQ(mf.Left(), (1920 - mf.Width()) / 2);
                                 // The application owns exactly two components: the main form and,
                                 // at index 1, the hidden picture that the main form refers to.
                                 ASSERT_EQ(application.ComponentCount(), 2);
                                 auto* picture =
                                     dynamic_cast<TcomplexScriptForm*>(application.Components(1));
                                 ASSERT_NE(picture, nullptr);
                                 EXPECT_FALSE(picture->Visible());
                                 EXPECT_EQ(static_cast<Tmf&>(mf).complexScriptForm, picture);
                                 loop.advance(2000);
                             })
                             .click("Button3"));
    toolkit.addModalUser(readsMessage(readyMessage(), false));
    runPrepareKeyboard(toolkit, {registry, layouts});

    // Yes loads the Persian layout once, with klfActivate.
    EXPECT_EQ(layouts.loads, (decltype(layouts.loads){{persian, klfActivate}}));
    // There was no Preload key, so Persian takes value 1.
    EXPECT_EQ(preload(), std::vector{entry(u"1", persian)});
    // The main form and then the message box, whose caption equals the application title.
    EXPECT_EQ(toolkit.shownForms(),
              (std::vector<std::u16string>{u"Preparing your system for Tolvirak",
                                           u"Prepare keyboard for Tolvirak"}));
    const std::u16string ready = readyMessage();
    // Pins the text's length and a slice around position 81, where a sentence ends and a paragraph
    // break of two bare carriage returns follows.
    EXPECT_EQ(ready.size(), 244u);
    EXPECT_EQ(ready.substr(81, 10), u"تلویرک.\r\rP");
}

TEST_F(PrepareTest, NoShowsThePictureAndLeavesTheLayoutAlone) {
    // The picture is left once by its OK button and once by its close box; both must end the
    // program with the same result.
    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox);
        registry.deleteTree(user, u"Keyboard Layout");
        setPreload({{u"1", u"00000409"}});
        toolkit.addModalUser(clicksAfterTheWait(loop, "Button2"));
        TscriptedUser atPicture;
        atPicture.look([](TForm& picture) {
            EXPECT_EQ(picture.Name(), "complexScriptForm");
            EXPECT_FALSE(picture.Owner()->FindComponent("mf") == nullptr);
            // The main form still exists but is hidden while the picture is shown.
            EXPECT_FALSE(static_cast<TForm*>(picture.Owner()->FindComponent("mf"))->Visible());
        });
        if (byCloseBox) {
            atPicture.closeWindow();
        } else {
            atPicture.click("Button1");
        }
        toolkit.addModalUser(atPicture);
        runPrepareKeyboard(toolkit, {registry, layouts});
        EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
        // No never loads a layout, yet Preload still gains Persian at value 2.
        EXPECT_TRUE(layouts.loads.empty());
        EXPECT_EQ(preload(), (std::vector{entry(u"1", u"00000409"), entry(u"2", persian)}));
    }
}

// A failed update ends the click with an error box; the main form stays for
// another click.
TEST_F(PrepareTest, FailedUpdateKeepsTheMainFormOpen) {
    // Whichever button is clicked first, its update fails and shows an error box with the icon;
    // the main form then stays visible with both buttons enabled, and a second click on Yes
    // succeeds.
    for (const char* first : {"Button3", "Button2"}) {
        SCOPED_TRACE(first);
        registry.deleteTree(user, u"Keyboard Layout");
        layouts.loads.clear();
        // The first click's value is refused, the second click's is written.
        TfailingRegistry failing(registry, 2);
        const std::size_t shownBefore = toolkit.shownForms().size();
        toolkit.addModalUser(clicksAfterTheWait(loop, first)
                                 .look([&](TForm& mf) {
                                     EXPECT_TRUE(mf.Visible());
                                     EXPECT_TRUE(static_cast<Tmf&>(mf).Button2->Enabled());
                                     EXPECT_TRUE(static_cast<Tmf&>(mf).Button3->Enabled());
                                     // Two new forms and no more: the picture is not shown even
                                     // when No came first.
                                     EXPECT_EQ(toolkit.shownForms().size(), shownBefore + 2)
                                         << "the main form and the error box alone";
                                 })
                                 .click("Button3"));
        toolkit.addModalUser(readsMessage(u"Failed to set data for '1'", true));
        toolkit.addModalUser(readsMessage(readyMessage(), false));
        runPrepareKeyboard(toolkit, {failing, layouts});
        EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
        // The second click wrote Persian at 1, the first free value.
        EXPECT_EQ(preload(), std::vector{entry(u"1", persian)});
        // A Yes click loads the layout even when its update failed, so Yes first gives two loads
        // and No first gives one.
        EXPECT_EQ(layouts.loads.size(), std::string_view(first) == "Button3" ? 2u : 1u);
    }
}

TEST_F(PrepareTest, MainFormCannotBeClosedFromItsCaptionBar) {
    // Closing the main form from its caption bar cannot be done, so the scripted user's step fails
    // and the run throws.
    toolkit.addModalUser(TscriptedUser().closeWindow());
    EXPECT_THROW(runPrepareKeyboard(toolkit, {registry, layouts}), EscriptedUserError);
}

#ifdef _WIN32
// The program asks for the invoker's rights and the common controls 6.
TEST(PrepareProgram, ManifestAsksForTheInvokersLevelAndCommonControls6) {
    std::wstring path = L"Z:";
    for (const char c : std::string_view(TOLVIRAK_PREPARE_PROGRAM))
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    // Loaded as a data file, so only its resources are read and none of its code runs.
    HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    // Resource type 24 is RT_MANIFEST; id 1 is the manifest of an executable.
    HRSRC resource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(program, resource)));
    // The resource has no terminating null, so the string is built from its exact size.
    const std::string manifest(bytes, SizeofResource(program, resource));
    // Freed only after the copy, because bytes points into the loaded module.
    FreeLibrary(program);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
}
#endif

} // namespace
} // namespace tolvirak
