/*
 * Tests of the add-in module as the library builds it inside a simulated Word. The fixture writes
 * a one-entry word list and an empty hash file. It then starts Word with a host whose factory
 * calls createAddInModule, and most tests first call host->connect(). The tests check the module's
 * settings, ribbon tab, command bar and context menu against the tables below, and check the
 * ribbon XML with a small well-formedness reader. They also click each command and check the
 * operation it runs, and check that failures reach the error box. Some tests restart Word as
 * version 11 for the command-bar path, or delete hash.txt so creation fails, and then check that
 * every handler stays idle.
 */
#include "addin/Tolvirak_for_office_IMPL.h"
#include "addin/tests/controllerFixture.h"
#include "addinFramework/adxComServerU.h"
#include "engine/tests/engineFixture.h"
#include "platform/forms/controlsU.h"
#include "platform/registry/tests/registryTestSupport.h"
#include "platform/text/textU.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tolvirak::testing {
namespace {

// The command surface as the add-in's users know it.
struct TexpectedRibbonControl {
    // Group digit, a dot, then position digit. The ribbon test reads place[0] and place[2] as
    // single digits, so "2.1" means group 2, position 1, and neither number may exceed 9.
    const char* place; // group.position
    std::u16string_view id;
    std::u16string_view caption;
    std::u16string_view screenTip;
    std::u16string_view superTip;
    std::u16string_view description;
    // The member the module binds to the control. It is nullptr for the Latin edit box, the
    // alternatives list and the Latin button: the tests expect handlerOf to report no handler for
    // them.
    TAddInModule::THandler handler;
};

// The 19 ribbon controls, in tab order. Captions and tips are compared exactly, doubled and
// trailing spaces included, so any whitespace change in the module fails here. Handler names do
// not follow the places (4.0 is bound to Controls3Controls1Click); the table pins the bindings as
// they stand.
const TexpectedRibbonControl expectedRibbon[] = {
    {"0.0", u"automaticConversionRibbonButton",
     u"آغاز تبدیل "
     u"خودکار",
     u"تبدیل خودکار  متن "
     u"فارسی نوشته  شده "
     u"با حروف لاتین به "
     u"حروف فارسی پس از "
     u"زدن کلید فاصله ",
     u"درهنگام فعال "
     u"بودن این گزینه "
     u"کلمات پس از زدن  "
     u"کلید  فاصله به  "
     u"فارسی تبدیل "
     u"می\u200Cشوند.",
     u"تبدیل خودکار  متن "
     u"فارسی نوشته  شده "
     u"با حروف لاتین به "
     u"حروف فارسی پس از "
     u"زدن کلید فاصله ",
     &TAddInModule::tolvirakRibbonTabControls0Controls0Click},
    {"0.1", u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E",
     u"تبدیل  منتخب به "
     u"فارسی ",
     u"تبدیل متن لاتین "
     u"انتخاب شده به "
     u"حروف فارسی ",
     u"لطفا ابتدا بخشی "
     u"از متن نوشته شده "
     u"با حروف لاتین را "
     u"انتخاب کرده و سپس "
     u"روی این دکمه کلیک "
     u"کنید تا به حروف "
     u"فارسی تبدیل شود ",
     u"", &TAddInModule::tolvirakRibbonTabControls0Controls1Click},
    {"0.2", u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12", u"خواندن از راست",
     u"خواندن متن "
     u"پاراگراف از راست "
     u"به چپ، مناسب برای "
     u"متن فارسی ",
     u"",
     u"خواندن متن "
     u"پاراگراف از راست "
     u"به چپ، مناسب برای "
     u"متن فارسی .",
     &TAddInModule::tolvirakRibbonTabControls0Controls2Click},
    {"0.3", u"adxRibbonButton728477D5D91840E294EA0F6254CF6D92", u"خواندن از چپ",
     u"خواندن متن "
     u"پاراگراف از چپ به "
     u"راست، مناسب برای "
     u"متن  انگلیسی و "
     u"دیگر زبانهای "
     u"لاتین ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls0Controls3Click},
    {"1.0", u"editLatinAdxRibbonEdit", u"ویرایش لاتین",
     u"نمایش و ویرایش "
     u"کلمه به صورت "
     u"لاتین ",
     u"در این بخش کلمه\u0654 "
     u"انتخاب شده به "
     u"صورت لاتین به "
     u"نمایش در می\u200Cاید . "
     u"با "
     u"تغییر حروف لاتین "
     u"و کلیک کردن روی "
     u"دکمه\u0654 تبدیل در "
     u"کنار این بخش، "
     u"کلمه\u0654 فارسی "
     u"تغییر خواهد کرد . "
     u"از این قسمت "
     u"می\u200Cتوانید برای "
     u"افزودن یا کاستن "
     u"حروف به کلمات "
     u"استفاده کنید .",
     u"", nullptr},
    {"1.1", u"alternativeWordsAdxRibbonDropDown", u"کلمات جایگزین:", u"کلمات جایگزین ",
     u"در این بخش کلمات "
     u"مشابه با کلمه\u0654 "
     u"انتخاب شده نشان "
     u"داده شده می\u200Cشوند "
     u".انتخاب از بین "
     u"آنها باعث  "
     u"جایگزینی کلمه\u0654 "
     u"منتخب خواهد شد .",
     u"", nullptr},
    {"1.2", u"editLettersAdxRibbonButton", u" ویرایش حروف                ",
     u"ویرایش تک تک حروف  "
     u"کلمه و افزودن "
     u"حروف و نشانه  ها ",
     u"با کلیک کردن در "
     u"اینجا پنجره "
     u"جدیدی باز خواهد "
     u"شد که درآن "
     u"می\u200Cتوانید حروف "
     u"کلمه\u0654 منتخب را به "
     u"صورت مجزا تغییر "
     u"دهید. همچنین "
     u"می\u200Cتوانید  حروف "
     u"جدید را به  کلمه "
     u"بیفزایید.",
     u"", &TAddInModule::tolvirakRibbonTabControls1Controls1Click},
    {"1.3", u"editLatinButton", u"  تبدیل",
     u"با تغییر حروف "
     u"لاتین و کلیک کردن "
     u"روی دکمه\u0654 تبدیل "
     u"در کنار این بخش، "
     u"کلمه\u0654 فارسی "
     u"تغییر خواهد کرد ",
     u"", u"", nullptr},
    {"2.0", u"typeInFarsiNumbersCheckbox", u"ورود اعداد  ", u"ورود اعداد فارسی", u"", u"",
     &TAddInModule::tolvirakRibbonTabControls2Controls0Click},
    {"2.1", u"typeInFarsiSignsCheckbox", u"ورود نشانه\u200Cها",
     u"ورود نشانه\u200Cهای "
     u"فارسی",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls2Controls1Click},
    {"2.2", u"adxRibbonButtonBE9C26723BA74A5286E06E3E71CFFF67", u"    تبدیل اعداد        ",
     u"تبدیل اعداد در "
     u"متن  منتخب به "
     u"فارسی ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls2Controls2Click},
    {"3.0", u"adxRibbonButton3003ADE46ACF4AB1A2AC79FB4D8999D3", u"فاصله\u0654 مجازی",
     u"(Ctrl + Space) افزودن فاصله\u0654 "
     u"مجازی به متن برای "
     u"جداسازی بخشهای "
     u"کلمه",
     u"در مواردی که دو "
     u"حرف به هم "
     u"نمی\u200Cچسبند ولی "
     u"فاصله\u0654 مرئی "
     u"ندارند استفاده "
     u"می\u200Cشود. مثلا\u064B در "
     u"کلمه\u0654 \u00ABخانه\u200Cها\u00BB.",
     u"", &TAddInModule::tolvirakRibbonTabControls3Controls0Click},
    {"3.1", u"adxExpressionRibbonGallery", u"عبارت",
     u"افزودن برخی از "
     u"عبارتهای "
     u"پرکاربرد، که "
     u"نوشتن آنها با "
     u"حروف لاتین آسان "
     u"نیست، به متن",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls3Controls1Change},
    {"4.0", u"adxRibbonButton05EB1B62192345D9945751FAAEC4410E", u"ارسال نامه",
     u"Outlook ارسال متن فارسی "
     u"در بدنه\u0654 ایمیل  به "
     u"وسیله \u0654 ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls3Controls1Click},
    {"4.1", u"adxRibbonButton93E808FDAF1B4C97BA15253A95D8665F",
     u"ارسال به صورت "
     u"پیوست",
     u" Outlook ارسال متن فارسی "
     u"به صورت پیوست به "
     u"وسیله\u0654  ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls4Controls1Click},
    {"5.0", u"adxRibbonButtonFE50E3BC4D3A40EA9BFD971AFA7D51FE", u"خطاطی",
     u"تبدیل فونت متن "
     u"انتخاب شده به "
     u"نستعلیق ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls0Controls4Click},
    {"6.0", u"adxRibbonButtonED0C20ED786E46FEA293FC7029499DAC", u"راهنما",
     u"راهنمای استفاده "
     u"از برنامه ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls4Controls3Click},
    {"6.1", u"newVersionAvailableButton",
     u"دریافت نگارش "
     u"جدید",
     u"نگارش جدیدی از "
     u"برنامه آماده\u0654 "
     u"دریافت است ",
     u"", u"", &TAddInModule::tolvirakRibbonTabControls4Controls2Click},
    {"6.2", u"adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A", u"درباره", u"", u"", u"",
     &TAddInModule::tolvirakRibbonTabControls4Controls0Click},
};

// One ribbon group: its id and its caption, as both the tab and the XML must show them.
struct TexpectedGroup {
    std::u16string_view id;
    std::u16string_view caption;
};

// The seven groups in tab order. The first digit of each place in expectedRibbon indexes this
// array, so reordering groups means renumbering those places.
const TexpectedGroup expectedGroups[] = {
    {u"adxRibbonGroup36E7EA4165DC4E3390031D0D453BB693", u"متن"},
    {u"adxRibbonGroupD124E515253848C2A66AC6003A5B0C19", u"تصحیح کلمه"},
    {u"adxRibbonGroupB3E19DFCDFCD458AB356786A81556DFA", u"اعداد و "
                                                        u"نشانه\u200Cهای "
                                                        u"فارسی"},
    {u"adxRibbonGroup49E293D69A954FF1A4D07E585B2E14C3", u"افزودن"},
    {u"adxRibbonGroupDD9F32C93EB74AF89481FE16E683BC46", u"نامه"},
    {u"adxRibbonGroup10B02E13553A42C288F37A6E42E1D3B7", u"جلوه"},
    {u"adxRibbonGroupFFF3599BA0C34500ABC951F3BEA2893B", u"برنامه"},
};

// One control of the module's command bar. A temporary control is removed from Word's bar on
// disconnect. officeTag is how Word finds the control. style applies to buttons only:
// icon-and-caption buttons carry a 16x16 glyph and the others carry none.
struct TexpectedBarControl {
    std::u16string_view caption;
    std::u16string_view tooltipText;
    bool temporary;
    std::u16string_view officeTag;
    int style;
    TAddInModule::THandler handler;
};

// The 13 bar controls, in bar order. Index 2 is the only list; 0 to 3 are temporary, so 9 stay in
// Word after a disconnect. Indexes 4 and 5 have crossed handler names: index 4 (left) is bound to
// Controls5Click and index 5 (right) to Controls4Click.
const TexpectedBarControl expectedBar[] = {
    {u"آغاز تبدیل "
     u"خودکار",
     u"تبدیل خودکار  متن "
     u"فارسی نوشته  شده "
     u"با حروف لاتین به "
     u"حروف فارسی پس از "
     u"زدن کلید فاصله ",
     true, u"{13040F47-12A5-4684-90C1-A61D7B7ED53F}", adxMsoButtonIconAndCaption,
     &TAddInModule::adxCommandBar1Controls0Click},
    {u"تبدیل  منتخب به "
     u"فارسی ",
     u"تبدیل متن لاتین "
     u"انتخاب شده به "
     u"حروف فارسی ",
     true, u"{2FEDB08F-FE1C-4482-9229-6EF9C8680282}", adxMsoButtonCaption,
     &TAddInModule::adxCommandBar1Controls1Click},
    {u"", u"کلمات جایگزین ", true, u"{D0745A8A-3E6F-4CBD-9E6C-2CBAA06BEE69}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls2Change},
    {u" ویرایش حروف",
     u"ویرایش تک تک حروف  "
     u"کلمه و افزودن "
     u"حروف و نشانه  ها ",
     true, u"{DAD673F0-84AE-4C95-878A-2B9900A67377}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls3Click},
    {u"خواندن از چپ",
     u"خواندن متن "
     u"پاراگراف از چپ به "
     u"راست، مناسب برای "
     u"متن  انگلیسی و "
     u"دیگر زبانهای "
     u"لاتین ",
     false, u"{84C1CE7C-B911-46C3-B4EC-E1EB809D5EE4}", adxMsoButtonIconAndCaption,
     &TAddInModule::oldWordCommandBarControls5Click},
    {u"خواندن از راست",
     u"خواندن متن "
     u"پاراگراف از راست "
     u"به چپ، مناسب برای "
     u"متن فارسی ",
     false, u"{384C1EB4-BC73-4249-AF59-35D2E5224866}", adxMsoButtonIconAndCaption,
     &TAddInModule::oldWordCommandBarControls4Click},
    {u"تبدیل اعداد",
     u"تبدیل اعداد در "
     u"متن  منتخب به "
     u"فارسی ",
     false, u"{FD6C4817-5516-483C-8E57-FCDA17C2A36B}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls6Click},
    {u"فاصله\u0654 مجازی",
     u"افزودن فاصله\u0654 "
     u"مجازی به متن برای "
     u"جداسازی بخشهای "
     u"کلمه",
     false, u"{6F0F9340-2C02-4D8E-85ED-9B30A25A4A6D}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls7Click},
    {u"ارسال نامه",
     u"Outlook ارسال متن فارسی "
     u"در بدنه\u0654 ایمیل  به "
     u"وسیله \u0654 ",
     false, u"{371A0E20-F837-4A81-BE01-57313AA19E5D}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls8Click},
    {u"ارسال به صورت "
     u"پیوست",
     u" Outlook ارسال متن فارسی "
     u"به صورت پیوست به "
     u"وسیله\u0654  ",
     false, u"{76B6C430-2B71-48DD-B71A-95B156B74D10}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls9Click},
    {u"خطاطی",
     u"تبدیل فونت متن "
     u"انتخاب شده به "
     u"نستعلیق ",
     false, u"{1102A0EE-447B-453B-9653-E4F4337CF46B}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls10Click},
    {u"راهنما",
     u"راهنمای استفاده "
     u"از برنامه ",
     false, u"{4CE05B57-6031-4090-B3ED-8B7EFBA9EA8F}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls12Click},
    {u"درباره", u"", false, u"{23598FCA-BFA3-46C7-B86E-822C940D4795}", adxMsoButtonCaption,
     &TAddInModule::oldWordCommandBarControls13Click},
};

// Shared by the ribbon tab's caption and the command bar's name; Word's bar is looked up by it.
constexpr std::u16string_view barName = u"تلویرک";
// Caption and tag of the one entry the module adds to Word's "Text" context menu.
constexpr std::u16string_view menuCaption = u"ویرایش حروف...";
constexpr std::u16string_view menuTag = u"{600FC1BE-7DC1-45A1-BC85-3483FE52E6DE}";
// The only entry of the fixture's word list is the Latin "salam" mapped to this text. Conversion
// tests compare the document against it.
constexpr std::u16string_view salamInPersian = u"سلام";
// Prefix the module puts before a handler's failure message in the error box. A failed creation
// shows its message without this prefix.
constexpr std::u16string_view errorBoxStart =
    u"tolvirak error: the add-in has fired an exception.\r\n";
// Virtual-key code of T; pressCtrlT sends it with the second modifier flag set.
constexpr int keyT = 0x54;

// The add-in module as the library makes it, in the stand-in Word.
class AddInModule : public ::testing::Test, protected TaddinTestServices {
protected:
    // Both data files must exist before start, or creation fails. Tests that delete hash.txt rely
    // on that to get a module without a controller.
    AddInModule() {
        library.write("combined.txt", combinedFileOf({{u"salam", std::u16string(salamInPersian)}}));
        library.write("hash.txt", "");
        start(std::make_shared<TwordSim>());
    }
    // The module, and its controller, go first, while Word's simulation and the base's services
    // they use still exist.
    ~AddInModule() override { host.reset(); }

    // Word starts (again); the add-in is not yet connected.
    void start(std::shared_ptr<TwordSim> started, std::u16string version = u"16.0") {
        // The previous host, and its module, is released before word is replaced, so no module
        // outlives the Word it was made for.
        host.reset();
        word = std::move(started);
        word->setVersion(std::move(version));
        // Word's ANSI code page is set to 1256, the same value passed below as the platform's
        // ansiCodePage.
        word->setAnsiCodePage(1256);
        // The factory runs on each connect. It reads word through this at that moment, so the
        // keyboard layouts always belong to the Word of the latest start.
        host = std::make_unique<TwordSimAddinHost>(word, [this] {
            auto made = createAddInModule(
                {&toolkit, TTolvirakPlatform{files, system, word->keyboardLayouts(), shell, outlook,
                                             u"http://127.0.0.1:9/download/kqzversion.php", 1256}});
            // Lets a test change the module, such as wrapping OnCreate, before the host uses it.
            // It is empty unless a test sets it.
            if (onMade) onMade(*made);
            return made;
        });
    }
    // The host's module as a TAddInModule. dynamic_cast to a reference throws std::bad_cast if it
    // is some other type.
    TAddInModule& module() { return dynamic_cast<TAddInModule&>(*host->module()); }
    // The ribbon control with this id, cast to the type the test names. A wrong type throws
    // std::bad_cast.
    template <class Tcontrol> Tcontrol& control(std::u16string_view id) {
        return dynamic_cast<Tcontrol&>(*module().FindRibbonControl(id));
    }
    // A button of the module's bar component rather than Word's bar, so it works even where Word
    // shows no bar. Index 2 is the list and would throw std::bad_cast.
    TadxCommandBarButton& barButton(int index) {
        return dynamic_cast<TadxCommandBarButton&>(*module().oldWordCommandBar->Controls(index));
    }
    // Replaces Word's document with text and makes the user's selection run from start to end.
    // Equal values place a caret.
    void newDocument(std::u16string_view text, int start, int end) {
        word->newDocument(text);
        word->userSelect(start, end);
    }
    // Word's document text. It ends in "\r", which is why every expected text below ends in one.
    std::u16string text() { return word->activeDocument().text(); }
    // Word's calls whose names contain Rtl or Ltr, in call order. clearCallLog before a click
    // limits the result to that click.
    std::vector<std::string> directionCalls() {
        std::vector<std::string> calls;
        for (const auto& call : word->callLog()) {
            if (call.find("Rtl") != std::string::npos || call.find("Ltr") != std::string::npos) {
                calls.push_back(call);
            }
        }
        return calls;
    }
    // Sends T with the modifier that makes it Ctrl+T. Then it runs the messages posted meanwhile,
    // so work the shortcut posts is done before the test looks.
    void pressCtrlT() {
        word->pressKey(wordsim::TkeyStroke{keyT, false, true, false, false});
        loop.runPostedMessages();
    }

    std::shared_ptr<TwordSim> word;
    // Empty by default; read by the factory on every connect.
    std::function<void(TadxCOMAddInModule&)> onMade;
    // Replaced by each start, and null for a moment while start runs.
    std::unique_ptr<TwordSimAddinHost> host;
};

// The loop keeps only the declared components, in the module's own order. So the check proves the
// six appear in this relative order, while other components may stand between them.
TEST_F(AddInModule, SettingsAndComponentsInDeclarationOrder) {
    host->connect();
    auto& made = module();
    EXPECT_EQ(made.AddInName(), u"tolvirak");
    EXPECT_TRUE(made.RegisterForAllUsers());
    EXPECT_EQ(made.SupportedApps(), ohaWord);
    EXPECT_TRUE(made.HandleShortcuts());
    EXPECT_EQ(made.LoadBehavior(), 3);
    EXPECT_EQ(made.Description(), u"");
    EXPECT_TRUE(made.TaskPanes().empty());
    const std::vector<TComponent*> declared{made.oldWordCommandBar,    made.adxWordAppEvents1,
                                            made.tolvirakRibbonTab,    made.correctionContextMenu,
                                            made.adxKeyboardShortcut1, made.ImageList};
    std::vector<TComponent*> owned;
    for (int i = 0; i < made.ComponentCount(); ++i) {
        if (std::find(declared.begin(), declared.end(), made.Components(i)) != declared.end()) {
            owned.push_back(made.Components(i));
        }
    }
    EXPECT_EQ(owned, declared);
    EXPECT_EQ(made.adxKeyboardShortcut1->ShortcutText(), u"Ctrl+T");
    EXPECT_EQ(made.handlerOf(*made.adxKeyboardShortcut1),
              &TAddInModule::adxKeyboardShortcut1Action);
    // The controller the module reaches is the same one the tests read through tolvirakForWord. A
    // successful creation makes it non-null.
    EXPECT_EQ(tolvirakForWord, made.reachableController());
    ASSERT_NE(tolvirakForWord, nullptr);
}

TEST_F(AddInModule, RibbonTabHoldsEveryControlAsTheUsersKnowIt) {
    host->connect();
    const auto& tab = *module().tolvirakRibbonTab;
    EXPECT_EQ(tab.Id(), u"adxRibbonTabCEAFF59453F9426A8B4FC09AFD8937BF");
    EXPECT_EQ(tab.Caption(), barName);
    EXPECT_EQ(tab.Ribbons(), msrWordDocument);
    EXPECT_EQ(tab.Images(), module().ImageList);
    // Asserted first so the loops below never index past the groups the tab actually has.
    ASSERT_EQ(tab.Groups().size(), std::size(expectedGroups));
    std::size_t controls = 0;
    for (std::size_t g = 0; g < tab.Groups().size(); ++g) {
        EXPECT_EQ(tab.Groups()[g].Id, expectedGroups[g].id);
        EXPECT_EQ(tab.Groups()[g].Caption, expectedGroups[g].caption);
        controls += tab.Groups()[g].Controls.size();
    }
    // The control count over all groups must equal the 19 table entries, so an extra control not
    // in the table fails the test.
    EXPECT_EQ(controls, std::size(expectedRibbon));
    for (const auto& expected : expectedRibbon) {
        SCOPED_TRACE(expected.place);
        // For "3.1": '3' - '0' gives group 3 and '1' - '0' gives position 1.
        const int group = expected.place[0] - '0';
        const int position = expected.place[2] - '0';
        const auto& inGroup = tab.Groups().at(group).Controls;
        ASSERT_LT(position, static_cast<int>(inGroup.size()));
        const TadxRibbonControl& made = *inGroup[position];
        // The control found by id must be the very object at the table's place, so ids and places
        // cannot drift apart.
        EXPECT_EQ(module().FindRibbonControl(expected.id), &made);
        EXPECT_EQ(made.Caption(), expected.caption);
        EXPECT_EQ(made.ScreenTip(), expected.screenTip);
        EXPECT_EQ(made.SuperTip(), expected.superTip);
        EXPECT_EQ(made.Description(), expected.description);
        EXPECT_EQ(module().handlerOf(made), expected.handler);
    }
}

// Checks the bar's controls one by one against expectedBar, then the single entry of the "Text"
// context menu.
TEST_F(AddInModule, CommandBarAndContextMenuHoldTheirControlsInOrder) {
    host->connect();
    const auto& bar = *module().oldWordCommandBar;
    EXPECT_EQ(bar.CommandBarName(), barName);
    EXPECT_EQ(bar.Protection(), adxMsoBarNoChangeDock);
    ASSERT_EQ(bar.ControlCount(), static_cast<int>(std::size(expectedBar)));
    for (int i = 0; i < bar.ControlCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& expected = expectedBar[i];
        const TadxCommandBarControl& made = *bar.Controls(i);
        EXPECT_EQ(made.Caption(), expected.caption);
        EXPECT_EQ(made.TooltipText(), expected.tooltipText);
        EXPECT_EQ(made.Temporary(), expected.temporary);
        EXPECT_EQ(made.OfficeTag(), expected.officeTag);
        EXPECT_EQ(module().handlerOf(made), expected.handler);
        // Only icon-and-caption buttons (indexes 0, 4 and 5) carry a 16x16 glyph; caption-only
        // buttons have a 0x0 one.
        if (const auto* button = dynamic_cast<const TadxCommandBarButton*>(&made)) {
            EXPECT_EQ(button->Style(), expected.style);
            const bool ownGlyph = expected.style == adxMsoButtonIconAndCaption;
            EXPECT_EQ(button->Glyph().Width, ownGlyph ? 16 : 0);
            EXPECT_EQ(button->Glyph().Height, ownGlyph ? 16 : 0);
        } else {
            // Any control that is not a button must be index 2. Its items are the ones the list
            // has when the module is made.
            EXPECT_EQ(i, 2) << "only control 2 is a list";
            EXPECT_EQ(dynamic_cast<const TadxCommandBarDropDownList&>(made).Items(),
                      (std::vector<std::u16string>{u"one", u"two three"}));
        }
    }
    // The context-menu component targets Word's "Text" menu and holds exactly one control.
    const auto& menu = *module().correctionContextMenu;
    EXPECT_EQ(menu.CommandBarName(), u"Text");
    ASSERT_EQ(menu.ControlCount(), 1);
    EXPECT_EQ(menu.Controls(0)->Caption(), menuCaption);
    EXPECT_TRUE(menu.Controls(0)->Temporary());
    EXPECT_EQ(menu.Controls(0)->OfficeTag(), menuTag);
    EXPECT_EQ(module().handlerOf(*menu.Controls(0)),
              &TAddInModule::correctionContextMenuControls0Click);
}

// The correction controls start disabled and the update button hidden. Both check boxes start
// unpressed, and the switch shows the start caption with image 0.
TEST_F(AddInModule, StateAtStart) {
    host->connect();
    EXPECT_FALSE(control<TadxRibbonEditBox>(u"editLatinAdxRibbonEdit").Enabled());
    EXPECT_FALSE(control<TadxRibbonDropDown>(u"alternativeWordsAdxRibbonDropDown").Enabled());
    EXPECT_FALSE(control<TadxRibbonButton>(u"editLatinButton").Enabled());
    EXPECT_FALSE(control<TadxRibbonButton>(u"newVersionAvailableButton").Visible());
    EXPECT_FALSE(control<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox").Pressed());
    EXPECT_FALSE(control<TadxRibbonCheckBox>(u"typeInFarsiSignsCheckbox").Pressed());
    const auto& toggle = control<TadxRibbonButton>(u"automaticConversionRibbonButton");
    EXPECT_EQ(toggle.ImageIndex(), 0);
    EXPECT_EQ(toggle.Caption(), startAutomaticConversionCaption);
    EXPECT_EQ(toggle.Size(), TadxRibbonControlSize::csLarge);

    const auto& edit = control<TadxRibbonEditBox>(u"editLatinAdxRibbonEdit");
    EXPECT_FALSE(edit.ShowCaption());
    // A MaxLength of -1 is expected; SizeString only sets the box's width.
    EXPECT_EQ(edit.MaxLength(), -1);
    EXPECT_EQ(edit.SizeString(), u"aaaaaaaaaaaaaa..");
    const auto& list = control<TadxRibbonDropDown>(u"alternativeWordsAdxRibbonDropDown");
    EXPECT_FALSE(list.ShowCaption());
    // The list holds its three design-time items, with index 0 selected, until the controller
    // fills it.
    EXPECT_EQ(list.SelectedItemIndex(), 0);
    EXPECT_EQ(list.Items().all(),
              (std::vector<TadxRibbonItem>{
                  {u"adxRibbonItem43B587C2B6B647FEA99D8A76FA17B650", u""},
                  {u"adxRibbonItemF8EF309C73F74B32BA0AE25F7E58D10B", u"adxRibbonItem2"},
                  {u"adxRibbonItemA00D389275314A0DBE07777E615FDC8E", u"adxRibbonItem3"}}));
    const auto& gallery = control<TadxRibbonGallery>(u"adxExpressionRibbonGallery");
    EXPECT_EQ(gallery.Rows(), 3);
    EXPECT_EQ(gallery.Items().all(),
              (std::vector<TadxRibbonItem>{
                  {u"adxRibbonItem0C4E6C575CDA40C98C0F9D1607DA3936", u"بسم الله "
                                                                     u"الرحمن الرحيم"},
                  {u"adxRibbonItemB960D7A1E73C45EB87D7CB165EA75C9F", u"بسم تعالی"},
                  {u"adxRibbonItem49189839AFBD4B3A8DD0CEB9A729FF2A", u"انشا الله"}}));

    // Pictures: the list's eight, and the own glyphs of the direction buttons.
    const auto& images = *module().ImageList;
    // The image list holds eight 32x32 pictures; ribbon buttons refer to them by index.
    ASSERT_EQ(images.Count(), 8);
    for (int i = 0; i < images.Count(); ++i) {
        EXPECT_EQ(images.Picture(i).Width, 32);
        EXPECT_EQ(images.Picture(i).Height, 32);
    }
    // Image index and size for six buttons. The about button has no image (-1) and normal size;
    // the others are large.
    const struct {
        std::u16string_view id;
        int image;
        bool large;
    } pictures[] = {{u"adxRibbonButton05EB1B62192345D9945751FAAEC4410E", 2, true},
                    {u"adxRibbonButton93E808FDAF1B4C97BA15253A95D8665F", 1, true},
                    {u"adxRibbonButtonFE50E3BC4D3A40EA9BFD971AFA7D51FE", 3, true},
                    {u"adxRibbonButtonED0C20ED786E46FEA293FC7029499DAC", 7, true},
                    {u"newVersionAvailableButton", 5, true},
                    {u"adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A", -1, false}};
    for (const auto& picture : pictures) {
        const auto& made = *module().FindRibbonControl(picture.id);
        EXPECT_EQ(made.ImageIndex(), picture.image);
        EXPECT_EQ(made.Size() == TadxRibbonControlSize::csLarge, picture.large);
    }
    // The two direction buttons carry their own 16x16 glyphs instead of a list image.
    for (const auto id : {u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12",
                          u"adxRibbonButton728477D5D91840E294EA0F6254CF6D92"}) {
        EXPECT_EQ(module().FindRibbonControl(id)->Glyph().Width, 16);
        EXPECT_EQ(module().FindRibbonControl(id)->Glyph().Height, 16);
    }
}

// A minimal reader of the ribbon description: checks that it is well-formed
// XML (one root, nested elements, quoted attributes without '<' and with
// known entities only) and gathers every element with its attributes.
struct Telement {
    // The element's name as read, without a namespace split; the root must be "customUI".
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    // The first value given for key, or an empty string when it is absent. An absent attribute and
    // an empty one therefore compare alike.
    std::u16string attribute(std::u16string_view key) const {
        for (const auto& [name, value] : attributes) {
            if (name == key) return value;
        }
        return {};
    }
};

// ASCII letters, digits, '_', ':' and '-' only. A name that holds any other unit ends early, and
// the check that follows fails.
bool isNameUnit(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_' || unit == u':' || unit == u'-';
}

// One pass over xml with the index at, keeping the names of open elements on a stack. It returns
// every element in document order, or an empty vector after ADD_FAILURE at the first fault. Text
// inside the root is skipped unchecked. Declarations and comments are not read: a leading "<?xml"
// fails as an element without a name. Only spaces separate attributes, so a newline inside a tag
// fails as a bad attribute. Whitespace after the root's end fails as text outside the root. Empty
// input returns an empty vector without a failure.
std::vector<Telement> readWellFormed(const std::u16string& xml) {
    std::vector<Telement> elements;
    std::vector<std::u16string> open;
    std::size_t at = 0;
    int roots = 0;
    // Records why and where, and gives the empty result that each caller returns at once.
    const auto fail = [&](const char* why) {
        ADD_FAILURE() << why << " at " << at;
        return std::vector<Telement>{};
    };
    // Reads a run of name units starting at at; returns an empty string when the first unit is not
    // one.
    const auto name = [&] {
        const std::size_t start = at;
        while (at < xml.size() && isNameUnit(xml[at]))
            ++at;
        return xml.substr(start, at - start);
    };
    while (at < xml.size()) {
        if (xml[at] != u'<') {
            // Any unit before the root starts or after it ends, whitespace included, is a fault.
            if (open.empty()) return fail("text outside the root");
            ++at;
            continue;
        }
        ++at;
        // An end tag must name the innermost open element and be followed directly by '>'. Both
        // "</a >" and a mismatched "</b>" fail.
        if (at < xml.size() && xml[at] == u'/') {
            ++at;
            const auto closing = name();
            if (open.empty() || open.back() != closing || at >= xml.size() || xml[at] != u'>') {
                return fail("an end tag that closes no open element");
            }
            open.pop_back();
            ++at;
            continue;
        }
        Telement element{name(), {}};
        if (element.name.empty()) return fail("an element without a name");
        // roots is counted only for elements that open at depth zero, so a second top-level
        // element fails.
        if (open.empty() && ++roots > 1) return fail("a second root");
        for (;;) {
            while (at < xml.size() && xml[at] == u' ')
                ++at;
            if (at >= xml.size()) return fail("an unclosed tag");
            // The tag ends at '>' or at "/>". compare with a count of 2 near the end of xml only
            // compares what is left, so it cannot read past the end.
            if (xml[at] == u'>' || xml.compare(at, 2, u"/>") == 0) break;
            auto key = name();
            // Each attribute is a name followed directly by =" . Spaces around '=' and
            // single-quoted values fail.
            if (key.empty() || xml.compare(at, 2, u"=\"") != 0) return fail("a bad attribute");
            at += 2;
            std::u16string value;
            while (at < xml.size() && xml[at] != u'"') {
                if (xml[at] == u'<') return fail("'<' in an attribute");
                // Only the four listed entities are known. For example "&amp;lt;" gives '&'
                // followed by a plain "lt;", while &apos; or a numeric reference fails.
                if (xml[at] == u'&') {
                    static const std::pair<std::u16string_view, char16_t> entities[] = {
                        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
                    const auto known = std::find_if(
                        std::begin(entities), std::end(entities), [&](const auto& entity) {
                            return xml.compare(at, entity.first.size(), entity.first) == 0;
                        });
                    if (known == std::end(entities)) return fail("an unknown entity");
                    value += known->second;
                    at += known->first.size();
                    continue;
                }
                value += xml[at++];
            }
            // The value ran to the end of xml without a closing quote.
            if (at >= xml.size()) return fail("an unclosed attribute");
            ++at;
            // A key that is already on the element, whatever its value, fails.
            if (element.attribute(key).size() ||
                std::any_of(element.attributes.begin(), element.attributes.end(),
                            [&](const auto& a) { return a.first == key; })) {
                return fail("an attribute given twice");
            }
            element.attributes.emplace_back(std::move(key), std::move(value));
        }
        // '>' opens an element that needs a matching end tag. "/>" closes it at once and never
        // enters the stack. Both kinds are recorded.
        if (xml[at] == u'>') {
            open.push_back(element.name);
            ++at;
        } else {
            at += 2;
        }
        elements.push_back(std::move(element));
    }
    // Reaching the end with elements still open is a fault even though every tag so far was well
    // formed.
    if (!open.empty()) return fail("elements left open");
    return elements;
}

TEST_F(AddInModule, RibbonDescriptionIsWellFormedAndNamesEveryControl) {
    const auto elements = readWellFormed(ribbonDescriptionXml());
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].name, u"customUI");
    // The first element whose id equals the one asked for. Elements without an id give an empty
    // string, which no non-empty id matches.
    const auto find = [&](std::u16string_view id) -> const Telement* {
        for (const auto& element : elements) {
            if (element.attribute(u"id") == id) return &element;
        }
        return nullptr;
    };
    for (const auto& group : expectedGroups) {
        const auto* element = find(group.id);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->attribute(u"label"), group.caption);
    }
    for (const auto& expected : expectedRibbon) {
        SCOPED_TRACE(expected.place);
        const auto* element = find(expected.id);
        ASSERT_NE(element, nullptr);
        // Every control takes its label from the ribbonGetLabel callback, never from a fixed
        // label.
        EXPECT_EQ(element->attribute(u"getLabel"), u"ribbonGetLabel");
        EXPECT_EQ(element->attribute(u"screentip"), expected.screenTip);
        EXPECT_EQ(element->attribute(u"supertip"), expected.superTip);
        const bool edit = element->name == u"editBox";
        // Edit boxes report through onChange and the other controls through onAction. Only the
        // presence of the callback is checked, not its name.
        EXPECT_FALSE(element->attribute(edit ? u"onChange" : u"onAction").empty());
        if (element->name == u"checkBox") {
            EXPECT_EQ(element->attribute(u"getPressed"), u"ribbonGetPressed");
        }
    }
    EXPECT_EQ(find(u"adxExpressionRibbonGallery")->attribute(u"rows"), u"3");
    EXPECT_EQ(find(u"editLatinAdxRibbonEdit")->attribute(u"showLabel"), u"false");
}

// In Word 16 only the ribbon appears. Word gets no command bar, and the "Text" menu keeps its
// three own entries. The bar component still holds its 13 controls, and the switch writes its
// caption into control 0, which has no Word control behind it.
TEST_F(AddInModule, WordWithTheRibbonShowsOnlyTheTab) {
    host->connect();
    EXPECT_TRUE(module().WordHasRibbon());
    EXPECT_EQ(host->ribbonDescription(), ribbonDescriptionXml());
    EXPECT_EQ(word->commandBar(barName), nullptr);
    EXPECT_EQ(word->commandBar(u"Text")->controls.size(), 3u) << "Word's own entries only";
    // The components are there all the same; the controller writes control 0.
    EXPECT_EQ(module().oldWordCommandBar->ControlCount(), 13);
    control<TadxRibbonButton>(u"automaticConversionRibbonButton").userClicks();
    EXPECT_EQ(barButton(0).Caption(), stopAutomaticConversionCaption);
    EXPECT_EQ(barButton(0).WordControl(), nullptr);
}

// Word 11 asks for no ribbon, so the module builds the command bar and the menu entry in Word
// itself. On disconnect the four temporary controls and the menu entry go.
TEST_F(AddInModule, WordWithoutTheRibbonGetsTheCommandBarAndTheMenuEntry) {
    start(std::make_shared<TwordSim>(), u"11.0");
    host->connect();
    EXPECT_FALSE(module().WordHasRibbon());
    EXPECT_EQ(host->ribbonDescription(), u"") << "Word 11 asks for no ribbon";
    const auto* bar = word->commandBar(barName);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->protection, msoBarNoChangeDock);
    ASSERT_EQ(bar->controls.size(), std::size(expectedBar));
    for (std::size_t i = 0; i < bar->controls.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& made = *bar->controls[i];
        EXPECT_EQ(made.tag, expectedBar[i].officeTag);
        EXPECT_EQ(made.caption, expectedBar[i].caption);
        EXPECT_EQ(made.tooltipText, expectedBar[i].tooltipText);
        EXPECT_EQ(made.temporary, expectedBar[i].temporary);
        // Index 2 becomes a Word drop-down, which has no style or picture to compare.
        if (i == 2) {
            EXPECT_EQ(made.type, msoControlDropdown);
        } else {
            EXPECT_EQ(made.style, expectedBar[i].style);
            // A picture is present, 16 wide, only on icon-and-caption buttons.
            EXPECT_EQ(made.pictureWidth, expectedBar[i].style == msoButtonIconAndCaption ? 16 : 0);
        }
    }
    const auto& menu = word->commandBar(u"Text")->controls;
    // The module's entry comes after Word's three own entries.
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[3]->tag, menuTag);
    EXPECT_EQ(menu[3]->caption, menuCaption);
    EXPECT_TRUE(menu[3]->temporary);

    // The controller's caption of control 0 and its list reach Word's controls.
    newDocument(u"salam", 0, 5);
    // The click finds the control by its tag, as Word does.
    ASSERT_TRUE(word->userClicksControl(barName, expectedBar[0].officeTag));
    EXPECT_TRUE(tolvirakForWord->automaticConversion());
    EXPECT_EQ(bar->controls[0]->caption, stopAutomaticConversionCaption);

    host->disconnect();
    // 13 - 4 temporary controls leaves 9; the menu returns to Word's own 3.
    EXPECT_EQ(word->commandBar(barName)->controls.size(), 9u) << "the temporary ones go";
    EXPECT_EQ(word->commandBar(u"Text")->controls.size(), 3u);
}

// Word keeps the permanent bar controls between starts. On reconnect the module must reuse them
// and add only the temporary ones, leaving 13 controls in table order with no duplicates.
TEST_F(AddInModule, TwoStartsOfWordAddNoSecondCopy) {
    start(std::make_shared<TwordSim>(), u"11.0");
    host->connect();
    host->disconnect();
    const auto kept = word->keptCommandBars();
    start(std::make_shared<TwordSim>(kept), u"11.0");
    ASSERT_EQ(word->commandBar(barName)->controls.size(), 9u) << "kept from the last start";
    host->connect();
    const auto& controls = word->commandBar(barName)->controls;
    ASSERT_EQ(controls.size(), std::size(expectedBar));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i]->tag, expectedBar[i].officeTag) << i;
    }
    EXPECT_EQ(word->commandBar(u"Text")->controls.size(), 4u);
    // A click on a control kept from the last start reaches this start's module.
    newDocument(u"salam", 0, 5);
    word->clearCallLog();
    // Index 5 is a control kept from the first start (right to left); its click must reach the new
    // module.
    ASSERT_TRUE(word->userClicksControl(barName, expectedBar[5].officeTag));
    EXPECT_EQ(directionCalls(),
              (std::vector<std::string>{"Selection.RtlPara", "Selection.RtlRun"}));
}

// Each command runs its operation, from the ribbon and from the bar.
TEST_F(AddInModule, HandlersRunTheirOperations) {
    // Each case sets a document and a selection, clicks once, and compares the whole text.
    host->connect();
    struct Tcase {
        const char* what;
        std::function<void()> click;
        std::u16string document;
        int start;
        int end;
        std::u16string after;
    };
    // id views literals that live for the whole program, so the returned click can run later.
    const auto ribbon = [this](std::u16string_view id) {
        return [this, id] { control<TadxRibbonButton>(id).userClicks(); };
    };
    const auto bar = [this](int index) { return [this, index] { barButton(index).userClicks(); }; };
    const std::u16string persian = std::u16string(salamInPersian);
    // Conversion turns the whole selection "salam" into the Persian entry. Digits "12" become
    // Persian digits. A caret at 1 in "ab" gets U+200C between the letters. The gallery's third
    // item is inserted into an empty document.
    const Tcase cases[] = {
        {"convert from the ribbon", ribbon(u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E"),
         u"salam", 0, 5, persian + u"\r"},
        {"convert from the bar", bar(1), u"salam", 0, 5, persian + u"\r"},
        {"digits from the ribbon", ribbon(u"adxRibbonButtonBE9C26723BA74A5286E06E3E71CFFF67"),
         u"12", 0, 2, u"۱۲\r"},
        {"digits from the bar", bar(6), u"12", 0, 2, u"۱۲\r"},
        {"virtual space from the ribbon",
         ribbon(u"adxRibbonButton3003ADE46ACF4AB1A2AC79FB4D8999D3"), u"ab", 1, 1, u"a\u200Cb\r"},
        {"virtual space from the bar", bar(7), u"ab", 1, 1, u"a\u200Cb\r"},
        {"expression from the gallery",
         [this] { control<TadxRibbonGallery>(u"adxExpressionRibbonGallery").userPicks(2); }, u"", 0,
         0, u"انشا الله\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newDocument(c.document, c.start, c.end);
        c.click();
        EXPECT_EQ(text(), c.after);
    }
    // None of the clicks above showed an error box.
    EXPECT_TRUE(module().shownErrorBoxes().empty());

    // The direction commands, with the bar's crossed handler names.
    const struct {
        const char* what;
        std::function<void()> click;
        const char* paragraph;
        const char* run;
    } directions[] = {
        {"ribbon 0.2", ribbon(u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12"),
         "Selection.RtlPara", "Selection.RtlRun"},
        {"ribbon 0.3", ribbon(u"adxRibbonButton728477D5D91840E294EA0F6254CF6D92"),
         "Selection.LtrPara", "Selection.LtrRun"},
        {"bar 4", bar(4), "Selection.LtrPara", "Selection.LtrRun"},
        {"bar 5", bar(5), "Selection.RtlPara", "Selection.RtlRun"},
    };
    // Each direction command makes exactly two calls, paragraph then run. Bar 4 gives left to
    // right although its handler's name says Controls5; the check after the loop pins that
    // binding.
    for (const auto& d : directions) {
        SCOPED_TRACE(d.what);
        newDocument(u"salam", 0, 5);
        word->clearCallLog();
        d.click();
        EXPECT_EQ(directionCalls(), (std::vector<std::string>{d.paragraph, d.run}));
    }
    EXPECT_EQ(module().handlerOf(barButton(4)), &TAddInModule::oldWordCommandBarControls5Click);

    // The switch, the check boxes and the dialogs.
    EXPECT_FALSE(tolvirakForWord->automaticConversion());
    // Bar control 0 and the ribbon switch flip the same setting of the controller: false, then
    // true, then false.
    bar(0)();
    EXPECT_TRUE(tolvirakForWord->automaticConversion());
    ribbon(u"automaticConversionRibbonButton")();
    EXPECT_FALSE(tolvirakForWord->automaticConversion());
    // userClicks returns whether a handler ran; the number check box starts unpressed, so its
    // first click passes true.
    EXPECT_TRUE(control<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox").userClicks());
    EXPECT_TRUE(tolvirakForWord->farsiNumbers()) << "the first click passes True";
    EXPECT_TRUE(control<TadxRibbonCheckBox>(u"typeInFarsiSignsCheckbox").userClicks());
    EXPECT_TRUE(tolvirakForWord->farsiSigns());
    // Each help click opens a modal form that the scripted user closes, and navigates to the help
    // page once.
    toolkit.addModalUser(TscriptedUser().closeWindow());
    ribbon(u"adxRibbonButtonED0C20ED786E46FEA293FC7029499DAC")();
    toolkit.addModalUser(TscriptedUser().closeWindow());
    bar(11)();
    EXPECT_EQ(toolkit.navigations().size(), 2u) << "the help page, twice";
    // Each about click opens a form that Button1 closes. Two help forms and two about forms make
    // the four shown forms.
    toolkit.addModalUser(TscriptedUser().click("Button1"));
    ribbon(u"adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A")();
    toolkit.addModalUser(TscriptedUser().click("Button1"));
    bar(12)();
    EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
    EXPECT_EQ(toolkit.shownForms().size(), 4u);
    EXPECT_TRUE(module().shownErrorBoxes().empty());
}

TEST_F(AddInModule, MailCalligraphyLetterAndUpdateHandlersRunTheirOperations) {
    host->connect();
    // Outlook is running, so the mail command shows a mail instead of failing.
    outlook.setState(ToutlookSimState::running);
    const std::u16string persian(salamInPersian);
    const auto ribbon = [this](std::u16string_view id) {
        return [this, id] { control<TadxRibbonButton>(id).userClicks(); };
    };
    const auto bar = [this](int index) { return [this, index] { barButton(index).userClicks(); }; };
    const struct {
        const char* what;
        std::function<void()> click;
    } mails[] = {{"ribbon 4.0", ribbon(u"adxRibbonButton05EB1B62192345D9945751FAAEC4410E")},
                 {"bar 8", bar(8)}},
      attachments[] = {{"ribbon 4.1", ribbon(u"adxRibbonButton93E808FDAF1B4C97BA15253A95D8665F")},
                       {"bar 9", bar(9)}},
      calligraphy[] = {{"ribbon 5.0", ribbon(u"adxRibbonButtonFE50E3BC4D3A40EA9BFD971AFA7D51FE")},
                       {"bar 10", bar(10)}},
      letters[] = {{"ribbon 1.2", ribbon(u"editLettersAdxRibbonButton")},
                   {"bar 3", bar(3)},
                   {"context menu", [this] {
                        dynamic_cast<TadxCommandBarButton&>(
                            *module().correctionContextMenu->Controls(0))
                            .userClicks();
                    }}};
    // A caret inside the Persian word, so every command below has a document and a selection.
    newDocument(persian, 1, 1);
    for (const auto& m : mails) {
        SCOPED_TRACE(m.what);
        const auto shown = outlook.shownMails().size();
        m.click();
        EXPECT_EQ(outlook.shownMails().size(), shown + 1);
    }
    for (const auto& a : attachments) {
        SCOPED_TRACE(a.what);
        const auto sent = word->sentMails().size();
        a.click();
        EXPECT_EQ(word->sentMails().size(), sent + 1);
    }
    // The font file is absent, so each calligraphy click shows the module's message. The look step
    // reads its label before OK is clicked.
    for (const auto& c : calligraphy) {
        SCOPED_TRACE(c.what);
        std::u16string message;
        toolkit.addModalUser(TscriptedUser()
                                 .look([&](TForm& form) {
                                     auto* label =
                                         dynamic_cast<TLabel*>(form.FindComponent("MessageText"));
                                     if (label) message = label->Caption();
                                 })
                                 .click("OKButton"));
        c.click();
        EXPECT_TRUE(message.starts_with(u"Tolvirak: IranNastaliq font is required"));
    }
    for (const auto& l : letters) {
        SCOPED_TRACE(l.what);
        newDocument(persian, 1, 1); // the caret in the word, as the editor leaves it behind
        const auto forms = toolkit.shownForms().size();
        // The letter editor opens as a modal form; cancelling it leaves the document as it was.
        toolkit.addModalUser(TscriptedUser().click("cancelButton"));
        l.click();
        EXPECT_EQ(toolkit.shownForms().size(), forms + 1);
    }
    const auto forms = toolkit.shownForms().size();
    toolkit.addModalUser(TscriptedUser().closeWindow());
    // The update button is hidden at start, so its handler is called directly with no sender. It
    // opens the update form.
    module().tolvirakRibbonTabControls4Controls2Click(nullptr); // the hidden update button
    EXPECT_EQ(toolkit.shownForms().size(), forms + 1);
    EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
    EXPECT_TRUE(module().shownErrorBoxes().empty());
}

// The switch is on, so any key would record its place. Ctrl+T still converts both words of the
// story, and the recorded start stays -1, showing the shortcut never passed through handleKeyDown.
TEST_F(AddInModule, CtrlTConvertsTheWholeStoryWithoutTheKeyHandler) {
    host->connect();
    newDocument(u"salam salam", 3, 3);
    tolvirakForWord->toggleAutomaticConversion(); // every other key records its place
    pressCtrlT();
    EXPECT_EQ(text().find(u"salam"), std::u16string::npos) << encodeUtf8(text());
    EXPECT_NE(text().find(salamInPersian), std::u16string::npos);
    EXPECT_EQ(tolvirakForWord->recordedSpaceDownStart(), -1) << "no key reached handleKeyDown";
    // Any other key goes to the key handler, which records where it was typed.
    word->userSelect(0, 0);
    // An ordinary key typed at 0 goes to the key handler, which records 0.
    word->typeText(u"a");
    EXPECT_EQ(tolvirakForWord->recordedSpaceDownStart(), 0);
}

TEST_F(AddInModule, EditLatinButtonDoesNothing) {
    host->connect();
    // The Latin button has no handler bound. Enabling it and clicking runs nothing and makes no
    // call into Word.
    auto& button = control<TadxRibbonButton>(u"editLatinButton");
    button.setEnabled(true);
    newDocument(u"salam", 0, 5);
    word->clearCallLog();
    EXPECT_FALSE(button.userClicks()) << "no handler runs";
    EXPECT_TRUE(word->callLog().empty());
}

TEST_F(AddInModule, FailuresOfHandlersGoToTheErrorBox) {
    // Word 11, so the bar and the menu entry exist in Word for the menu click below.
    start(std::make_shared<TwordSim>(), u"11.0");
    host->connect();
    newDocument(u"salam", 0, 5);
    word->clearCallLog();
    // The refused call fails the handler, so its message, with the prefix, is shown once. The run
    // direction is never set after the paragraph call fails.
    word->refuseCalls("Selection.RtlPara");
    control<TadxRibbonButton>(u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12").userClicks();
    ASSERT_EQ(module().shownErrorBoxes().size(), 1u);
    EXPECT_EQ(module().shownErrorBoxes()[0],
              std::u16string(errorBoxStart) + u"Word refused Selection.RtlPara: the call failed");
    EXPECT_EQ(directionCalls(), std::vector<std::string>{"Selection.RtlPara"}) << "no RtlRun";

    // The context-menu click, the shortcut's action and Word's event too.
    word->acceptAllCalls();
    // With Word's selection refused, the menu click and the shortcut each fail, adding two boxes
    // to the first one for three.
    word->refuseCalls("Application.Selection");
    EXPECT_TRUE(word->userClicksControl(u"Text", menuTag));
    pressCtrlT();
    EXPECT_EQ(module().shownErrorBoxes().size(), 3u);
    for (const auto& shown : module().shownErrorBoxes()) {
        EXPECT_EQ(shown.rfind(errorBoxStart, 0), 0u);
    }
    word->acceptAllCalls();
    // A failure raised in Word's selection-change event is shown in the error box as well.
    module().adxWordAppEvents1->OnWindowSelectionChange = [](TObject*, const auto&) {
        throw std::runtime_error("selection event failed");
    };
    word->userSelect(1, 2);
    EXPECT_EQ(module().shownErrorBoxes().back(),
              std::u16string(errorBoxStart) + u"selection event failed");

    // The key handler's failure is dropped and the key goes on to Word.
    word->userSelect(0, 0);
    tolvirakForWord->toggleAutomaticConversion();
    const auto boxes = module().shownErrorBoxes().size();
    // With the switch on and Selection.Start refused, the key handler fails. No box appears, and
    // 'k' still reaches Word at the caret, giving "ksalam\r".
    word->refuseCalls("Selection.Start");
    word->typeText(u"k");
    word->acceptAllCalls();
    EXPECT_EQ(module().shownErrorBoxes().size(), boxes);
    EXPECT_EQ(text(), u"ksalam\r");
}

TEST_F(AddInModule, SelectionChangeStartsTheCorrectionTimer) {
    // A selection change starts exactly one more timer, the correction timer.
    host->connect();
    newDocument(u"salam", 0, 0);
    const auto before = loop.runningTimers();
    word->userSelect(1, 1);
    EXPECT_EQ(loop.runningTimers(), before + 1);
}

TEST_F(AddInModule, OnCreateRunsBeforeWordIsStored) {
    // Stays true unless the wrapped OnCreate runs and sees WordApp set.
    bool connectedDuringCreation = true;
    onMade = [&](TadxCOMAddInModule& made) {
        const auto create = made.OnCreate;
        // Wraps the module's OnCreate to look at WordApp first, then runs the original so the
        // controller is still made.
        made.OnCreate = [&made, &connectedDuringCreation, create](TObject* sender) {
            connectedDuringCreation = made.WordApp() != nullptr;
            create(sender);
        };
    };
    host->connect();
    EXPECT_FALSE(connectedDuringCreation);
    EXPECT_NE(tolvirakForWord, nullptr);
}

TEST_F(AddInModule, AFailingCreationLeavesEveryHandlerIdle) {
    // Without hash.txt creation fails. One box names the file with no handler prefix, and the
    // controller stays null.
    std::filesystem::remove(library.path() / "hash.txt");
    host->connect();
    ASSERT_EQ(module().shownErrorBoxes().size(), 1u);
    EXPECT_NE(module().shownErrorBoxes()[0].find(u"hash.txt"), std::u16string::npos);
    EXPECT_EQ(module().shownErrorBoxes()[0].rfind(errorBoxStart, 0), std::u16string::npos)
        << "the standard box shows the bare message";
    EXPECT_EQ(tolvirakForWord, nullptr);
    // The ribbon controls exist without a controller. The direction button, the switch and Ctrl+T
    // then do nothing and show no further box.
    EXPECT_NE(module().FindRibbonControl(u"automaticConversionRibbonButton"), nullptr);
    newDocument(u"salam", 0, 5);
    word->clearCallLog();
    control<TadxRibbonButton>(u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12").userClicks();
    control<TadxRibbonButton>(u"automaticConversionRibbonButton").userClicks();
    pressCtrlT();
    EXPECT_TRUE(directionCalls().empty());
    EXPECT_EQ(text(), u"salam\r");
    EXPECT_EQ(module().shownErrorBoxes().size(), 1u);
    // A space typed with no controller goes straight to Word.
    word->typeText(u" ");
    EXPECT_EQ(text(), u" \r") << "the key went on to Word";
}

// A controller whose module was freed must never run again.
TEST_F(AddInModule, NoHandlerReachesTheControllerOfAnEarlierConnection) {
    // After disconnect the first controller is freed. A reconnect whose creation fails must leave
    // no path to it: typing, the switch, Ctrl+T and advancing the loop by 20000 leave only the
    // typed "x" and the one creation box.
    host->connect();
    TTolvirakForWord* first = tolvirakForWord;
    ASSERT_NE(first, nullptr);
    host->disconnect();
    EXPECT_EQ(tolvirakForWord, nullptr) << "freed with its module";

    std::filesystem::remove(library.path() / "hash.txt");
    host->connect();
    EXPECT_EQ(tolvirakForWord, nullptr);
    newDocument(u"salam", 0, 5);
    control<TadxRibbonButton>(u"automaticConversionRibbonButton").userClicks();
    word->typeText(u"x");
    pressCtrlT();
    loop.advance(20000);
    EXPECT_EQ(text(), u"x\r");
    EXPECT_EQ(module().shownErrorBoxes().size(), 1u);
    host->disconnect();

    // With hash.txt back, a new connection makes a fresh controller that the module reaches and
    // that converts again.
    library.write("hash.txt", "");
    host->connect();
    ASSERT_NE(tolvirakForWord, nullptr);
    EXPECT_EQ(tolvirakForWord, module().reachableController());
    newDocument(u"salam", 0, 5);
    control<TadxRibbonButton>(u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E").userClicks();
    EXPECT_EQ(text(), std::u16string(salamInPersian) + u"\r");
}

// Registering makes the module as Word's connection does: its controller
// is made and reads the data files, so a missing word list is recorded in the
// error box that connecting shows; nothing of it stays on Word's loop.
TEST_F(AddInModule, RegisteringMakesTheControllerAsConnectingDoes) {
    constexpr CLSID testClass{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const TadxClassIdentity identity{testClass, u"Test.tolvirak", u"tolvirak Object", u"1.0", {}, {}};
    // A COM server whose factory makes the module through the same createAddInModule as the
    // fixture's host.
    TadxComServer server;
    auto& factory = server.add(std::make_unique<TadxFactory>(
        identity, [](const TadxFactory& made) -> TadxAddin* { return new TadxAddin(made); },
        [this](const TadxHostServices&) {
            return createAddInModule(
                {&toolkit, TTolvirakPlatform{files, system, word->keyboardLayouts(), shell, outlook,
                                             u"http://127.0.0.1:9/download/kqzversion.php", 1256}});
        }));
    TmemoryRegistry registry;
    const auto dll = library.path() / "Tolvirak_for_office.dll";
    // The first registration with both files present shows no box and leaves no timer or posted
    // message on Word's loop.
    ASSERT_EQ(server.registerServer(registry, dll), S_OK) << server.lastError();
    EXPECT_TRUE(factory.registrationErrorBoxes().empty());
    EXPECT_EQ(loop.runningTimers(), 0u);
    EXPECT_EQ(loop.pendingMessages(), 0u);

    std::filesystem::remove(library.path() / "hash.txt");
    // Registering without hash.txt still succeeds. The creation failure is recorded, and
    // connecting shows the same one box.
    ASSERT_EQ(server.registerServer(registry, dll), S_OK) << server.lastError();
    host->connect();
    ASSERT_EQ(factory.registrationErrorBoxes().size(), 1u);
    EXPECT_EQ(factory.registrationErrorBoxes(), module().shownErrorBoxes());
}

} // namespace
} // namespace tolvirak::testing
