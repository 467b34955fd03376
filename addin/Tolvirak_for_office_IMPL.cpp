/*
 * Builds the add-in module that Word loads. The ribbon tab, the old-style command bar and the
 * context-menu entry are described once as constant tables, and those tables are turned both into
 * framework controls and into the ribbon XML. The constructor makes the components, fills the 32
 * by 32 image list from the embedded pictures, builds the bar, the tab and the menu from the rows,
 * and records each row's handler through bind. OnCreate makes the module's TTolvirakForWord
 * controller and publishes it in the tolvirakForWord global. Every event handler goes through
 * reachableController, so nothing runs before that creation or after another module has taken the
 * global over.
 */
#include "addin/Tolvirak_for_office_IMPL.h"

#include "platform/forms/pngPictureU.h"
#include "platform/text/textU.h"
#include "word/wordModel.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tolvirak {

// The controller that code outside the module reaches. adxCOMAddInModuleCreate sets it to the
// module's own controller. The destructor resets it to null only while it still points at that
// controller, so destroying an earlier module never clears a later module's controller.
TTolvirakForWord* tolvirakForWord = nullptr;

namespace {

#include "commandPictures/glyphLeftToRight.inc"
#include "commandPictures/glyphLogo.inc"
#include "commandPictures/glyphRightToLeft.inc"
#include "commandPictures/image0.inc"
#include "commandPictures/image1.inc"
#include "commandPictures/image2.inc"
#include "commandPictures/image3.inc"
#include "commandPictures/image4.inc"
#include "commandPictures/image5.inc"
#include "commandPictures/image6.inc"
#include "commandPictures/image7.inc"

// The tab's picture list, in index order.
const std::array<std::span<const unsigned char>, 8> listPictures{image0, image1, image2, image3,
                                                                 image4, image5, image6, image7};

// Pictures kept outside the image list; a ribbon control or command-bar button can carry one
// beside its image index, and none means no picture.
enum class TcommandGlyph { none, logo, rightToLeft, leftToRight };

// For none it returns a default-constructed picture, so makeRibbonTab and makeCommandBar can call
// setGlyph for every row whether or not the row names a glyph. The spans point into the static
// arrays from the included files, which live as long as the library does.
TembeddedPngPicture glyphPicture(TcommandGlyph glyph) {
    std::span<const unsigned char> bytes;
    switch (glyph) {
    case TcommandGlyph::none: return {};
    case TcommandGlyph::logo: bytes = glyphLogo; break;
    case TcommandGlyph::rightToLeft: bytes = glyphRightToLeft; break;
    case TcommandGlyph::leftToRight: bytes = glyphLeftToRight; break;
    }
    // Only the element type of the span changes; the data pointer and the size are passed on as
    // they are.
    return TembeddedPngPicture(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

// Used both by makeRibbonTab for the framework's tab and by ribbonDescriptionXml for the XML, so
// the two always name the same tab.
constexpr std::u16string_view tabId = u"adxRibbonTabCEAFF59453F9426A8B4FC09AFD8937BF";
constexpr std::u16string_view tabCaption = u"تلویرک";
// Kept apart from tabCaption so that the bar's name and the tab's caption can change
// independently, even though they hold the same text.
constexpr std::u16string_view commandBarName = u"تلویرک";

// One group of the tab; its position in groupRows is the number that TribbonRow::group refers to.
struct TgroupRow {
    std::u16string_view id;
    std::u16string_view caption;
};

// Seven groups, numbered 0 to 6 by position and shown in this order. Inserting a group in the
// middle shifts the number that every later ribbon row must use.
constexpr TgroupRow groupRows[] = {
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

// controlXml picks the XML element by the numeric value of this enum, so the order here must match
// its elements table; for example, dropDown is 3 and picks u"dropDown".
enum class TribbonKind { button, checkBox, editBox, dropDown, gallery };

// One control of the tab; the ribbon description is written from the same rows.
struct TribbonRow {
    // Index into groupRows. ribbonDescriptionXml only visits groups 0 to 6, so a row with any
    // other number never reaches the XML.
    int group;
    // Chooses both the framework class that makeRibbonTab builds and the element and callback
    // attributes that controlXml writes.
    TribbonKind kind;
    // Must be unique on the tab. The controller and pressedState find controls by this id, and
    // itemRows attach items to their list by it.
    std::u16string_view id;
    std::u16string_view caption;
    // Only csLarge changes the XML, where it becomes size="large"; the framework control receives
    // the value either way.
    TadxRibbonControlSize size;
    // Index into the image list, which holds listPictures in order, so 0 to 7; -1 means no list
    // image.
    int image = -1;
    // A second source of a picture; a row with an image index, a glyph or both gets the getImage
    // callback in the XML.
    TcommandGlyph glyph = TcommandGlyph::none;
    // The edit box, the drop-down and editLatinButton start disabled.
    bool enabled = true;
    // Only newVersionAvailableButton starts hidden.
    bool visible = true;
    // When false, the XML gets showLabel="false"; the caption is still set on the framework
    // control.
    bool showCaption = true;
    // Empty means no sizeString attribute; only the Latin edit box sets it.
    std::u16string_view sizeString = {};
    // Used only for galleries, and written to the XML as a single digit, so it must stay between 0
    // and 9.
    int rows = 0;
    // Empty tips and descriptions are left out of the XML but are still passed to the control's
    // setters.
    std::u16string_view screenTip;
    std::u16string_view superTip;
    std::u16string_view description;
    // OnClick of a button or check box, OnChange of the others; the edit box
    // and the drop-down get theirs from the correction controller.
    TAddInModule::THandler handler;
};

// Within a group, rows reach the XML and the tab in the order they stand here. The three rows with
// a null handler get an empty event and no entry in the handler map: the edit box, the drop-down
// and editLatinButton. The ids of seven of these rows are passed to the controller in
// adxCOMAddInModuleCreate, so renaming one here means renaming it there too.
const TribbonRow ribbonRows[] = {
    {.group = 0,
     .kind = TribbonKind::button,
     .id = u"automaticConversionRibbonButton",
     .caption = u"آغاز تبدیل "
                u"خودکار",
     .size = TadxRibbonControlSize::csLarge,
     .image = 0,
     .screenTip = u"تبدیل خودکار  متن "
                  u"فارسی نوشته  شده "
                  u"با حروف لاتین به "
                  u"حروف فارسی پس از "
                  u"زدن کلید فاصله ",
     .superTip = u"درهنگام فعال "
                 u"بودن این گزینه "
                 u"کلمات پس از زدن  "
                 u"کلید  فاصله به  "
                 u"فارسی تبدیل "
                 u"می\u200Cشوند.",
     .description = u"تبدیل خودکار  متن "
                    u"فارسی نوشته  شده "
                    u"با حروف لاتین به "
                    u"حروف فارسی پس از "
                    u"زدن کلید فاصله ",
     .handler = &TAddInModule::tolvirakRibbonTabControls0Controls0Click},
    {.group = 0,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton6C01912FD58440A1A25A7CDE30F3808E",
     .caption = u"تبدیل  منتخب به "
                u"فارسی ",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"تبدیل متن لاتین "
                  u"انتخاب شده به "
                  u"حروف فارسی ",
     .superTip = u"لطفا ابتدا بخشی "
                 u"از متن نوشته شده "
                 u"با حروف لاتین را "
                 u"انتخاب کرده و سپس "
                 u"روی این دکمه کلیک "
                 u"کنید تا به حروف "
                 u"فارسی تبدیل شود ",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls0Controls1Click},
    {.group = 0,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton6671F2427F7445B5A5918562A97E0D12",
     .caption = u"خواندن از راست",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .glyph = TcommandGlyph::rightToLeft,
     .screenTip = u"خواندن متن "
                  u"پاراگراف از راست "
                  u"به چپ، مناسب برای "
                  u"متن فارسی ",
     .superTip = u"",
     .description = u"خواندن متن "
                    u"پاراگراف از راست "
                    u"به چپ، مناسب برای "
                    u"متن فارسی .",
     .handler = &TAddInModule::tolvirakRibbonTabControls0Controls2Click},
    {.group = 0,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton728477D5D91840E294EA0F6254CF6D92",
     .caption = u"خواندن از چپ",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .glyph = TcommandGlyph::leftToRight,
     .screenTip = u"خواندن متن "
                  u"پاراگراف از چپ "
                  u"به راست، مناسب "
                  u"برای متن  "
                  u"انگلیسی و دیگر "
                  u"زبانهای لاتین ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls0Controls3Click},
    {.group = 1,
     .kind = TribbonKind::editBox,
     .id = u"editLatinAdxRibbonEdit",
     .caption = u"ویرایش لاتین",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .enabled = false,
     .showCaption = false,
     .sizeString = u"aaaaaaaaaaaaaa..",
     .screenTip = u"نمایش و ویرایش "
                  u"کلمه به صورت "
                  u"لاتین ",
     .superTip = u"در این بخش کلمه\u0654 "
                 u"انتخاب شده به "
                 u"صورت لاتین به "
                 u"نمایش در می\u200Cاید . "
                 u"با تغییر حروف "
                 u"لاتین و کلیک کردن "
                 u"روی دکمه\u0654 تبدیل "
                 u"در کنار این بخش، "
                 u"کلمه\u0654 فارسی "
                 u"تغییر خواهد کرد . "
                 u"از این قسمت "
                 u"می\u200Cتوانید برای "
                 u"افزودن یا کاستن "
                 u"حروف به کلمات "
                 u"استفاده کنید .",
     .description = u"",
     .handler = nullptr},
    {.group = 1,
     .kind = TribbonKind::dropDown,
     .id = u"alternativeWordsAdxRibbonDropDown",
     .caption = u"کلمات جایگزین:",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .enabled = false,
     .showCaption = false,
     .screenTip = u"کلمات جایگزین ",
     .superTip = u"در این بخش کلمات "
                 u"مشابه با کلمه\u0654 "
                 u"انتخاب شده نشان "
                 u"داده شده می\u200Cشوند "
                 u".انتخاب از بین "
                 u"آنها باعث  "
                 u"جایگزینی کلمه\u0654 "
                 u"منتخب خواهد شد .",
     .description = u"",
     .handler = nullptr},
    {.group = 1,
     .kind = TribbonKind::button,
     .id = u"editLettersAdxRibbonButton",
     .caption = u" ویرایش حروف                ",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"ویرایش تک تک حروف "
                  u" کلمه و افزودن "
                  u"حروف و نشانه  ها ",
     .superTip = u"با کلیک کردن در "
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
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls1Controls1Click},
    {.group = 1,
     .kind = TribbonKind::button,
     .id = u"editLatinButton",
     .caption = u"  تبدیل",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .enabled = false,
     .screenTip = u"با تغییر حروف "
                  u"لاتین و کلیک کردن "
                  u"روی دکمه\u0654 تبدیل "
                  u"در کنار این بخش، "
                  u"کلمه\u0654 فارسی "
                  u"تغییر خواهد کرد ",
     .superTip = u"",
     .description = u"",
     .handler = nullptr},
    {.group = 2,
     .kind = TribbonKind::checkBox,
     .id = u"typeInFarsiNumbersCheckbox",
     .caption = u"ورود اعداد  ",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"ورود اعداد فارسی",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls2Controls0Click},
    {.group = 2,
     .kind = TribbonKind::checkBox,
     .id = u"typeInFarsiSignsCheckbox",
     .caption = u"ورود نشانه\u200Cها",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"ورود "
                  u"نشانه\u200Cهای "
                  u"فارسی",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls2Controls1Click},
    {.group = 2,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButtonBE9C26723BA74A5286E06E3E71CFFF67",
     .caption = u"    تبدیل اعداد        ",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"تبدیل اعداد در "
                  u"متن  منتخب به "
                  u"فارسی ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls2Controls2Click},
    {.group = 3,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton3003ADE46ACF4AB1A2AC79FB4D8999D3",
     .caption = u"فاصله\u0654 مجازی",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"(Ctrl + Space) افزودن "
                  u"فاصله\u0654 مجازی به "
                  u"متن برای جداسازی "
                  u"بخشهای کلمه",
     .superTip = u"در مواردی که دو "
                 u"حرف به هم "
                 u"نمی\u200Cچسبند ولی "
                 u"فاصله\u0654 مرئی "
                 u"ندارند استفاده "
                 u"می\u200Cشود. مثلا\u064B در "
                 u"کلمه\u0654 \u00ABخانه\u200Cها\u00BB.",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls3Controls0Click},
    {.group = 3,
     .kind = TribbonKind::gallery,
     .id = u"adxExpressionRibbonGallery",
     .caption = u"عبارت",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .rows = 3,
     .screenTip = u"افزودن برخی از "
                  u"عبارتهای "
                  u"پرکاربرد، که "
                  u"نوشتن آنها با "
                  u"حروف لاتین آسان "
                  u"نیست، به متن",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls3Controls1Change},
    {.group = 4,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton05EB1B62192345D9945751FAAEC4410E",
     .caption = u"ارسال نامه",
     .size = TadxRibbonControlSize::csLarge,
     .image = 2,
     .screenTip = u"Outlook ارسال متن "
                  u"فارسی در بدنه\u0654 "
                  u"ایمیل  به وسیله \u0654 ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls3Controls1Click},
    {.group = 4,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton93E808FDAF1B4C97BA15253A95D8665F",
     .caption = u"ارسال به صورت "
                u"پیوست",
     .size = TadxRibbonControlSize::csLarge,
     .image = 1,
     .screenTip = u" Outlook ارسال متن "
                  u"فارسی به صورت "
                  u"پیوست به وسیله\u0654  ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls4Controls1Click},
    {.group = 5,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButtonFE50E3BC4D3A40EA9BFD971AFA7D51FE",
     .caption = u"خطاطی",
     .size = TadxRibbonControlSize::csLarge,
     .image = 3,
     .screenTip = u"تبدیل فونت متن "
                  u"انتخاب شده به "
                  u"نستعلیق ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls0Controls4Click},
    {.group = 6,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButtonED0C20ED786E46FEA293FC7029499DAC",
     .caption = u"راهنما",
     .size = TadxRibbonControlSize::csLarge,
     .image = 7,
     .screenTip = u"راهنمای استفاده "
                  u"از برنامه ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls4Controls3Click},
    {.group = 6,
     .kind = TribbonKind::button,
     .id = u"newVersionAvailableButton",
     .caption = u"دریافت نگارش "
                u"جدید",
     .size = TadxRibbonControlSize::csLarge,
     .image = 5,
     .visible = false,
     .screenTip = u"نگارش جدیدی از "
                  u"برنامه آماده\u0654 "
                  u"دریافت است ",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls4Controls2Click},
    {.group = 6,
     .kind = TribbonKind::button,
     .id = u"adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A",
     .caption = u"درباره",
     .size = TadxRibbonControlSize::csRegular,
     .image = -1,
     .screenTip = u"",
     .superTip = u"",
     .description = u"",
     .handler = &TAddInModule::tolvirakRibbonTabControls4Controls0Click},
};

// An item of a drop-down or gallery, tied to its list by the list's id rather than by position.
struct TitemRow {
    std::u16string_view control;
    std::u16string_view id;
    std::u16string_view caption;
};

// makeRibbonTab adds the items, in this order, to the list whose id equals control, which gives
// the drop-down three items and the gallery three. A control string that matches no row adds
// nothing and raises no error.
constexpr TitemRow itemRows[] = {
    {u"alternativeWordsAdxRibbonDropDown", u"adxRibbonItem43B587C2B6B647FEA99D8A76FA17B650", u""},
    {u"alternativeWordsAdxRibbonDropDown", u"adxRibbonItemF8EF309C73F74B32BA0AE25F7E58D10B",
     u"adxRibbonItem2"},
    {u"alternativeWordsAdxRibbonDropDown", u"adxRibbonItemA00D389275314A0DBE07777E615FDC8E",
     u"adxRibbonItem3"},
    {u"adxExpressionRibbonGallery", u"adxRibbonItem0C4E6C575CDA40C98C0F9D1607DA3936",
     u"بسم الله الرحمن "
     u"الرحيم"},
    {u"adxExpressionRibbonGallery", u"adxRibbonItemB960D7A1E73C45EB87D7CB165EA75C9F", u"بسم تعالی"},
    {u"adxExpressionRibbonGallery", u"adxRibbonItem49189839AFBD4B3A8DD0CEB9A729FF2A", u"انشا الله"},

};

// The two command-bar control types the bar rows can make.
enum class TbarKind { button, dropDownList };

// style is passed to setStyle for buttons only. temporary and officeTag go to every control, and
// handler becomes OnClick for a button or OnChange for the list.
struct TbarRow {
    TbarKind kind;
    int style;
    TcommandGlyph glyph;
    std::u16string_view caption;
    std::u16string_view tooltipText;
    bool temporary;
    std::u16string_view officeTag;
    TAddInModule::THandler handler;
};

// Controls are added to the bar in this order, and oldWordCommandBarControls2Change reads the
// drop-down list as Controls(2), so the list must stay the third row. The first four rows are
// temporary and the rest are not.
const TbarRow barRows[] = {
    {.kind = TbarKind::button,
     .style = adxMsoButtonIconAndCaption,
     .glyph = TcommandGlyph::logo,
     .caption = u"آغاز تبدیل "
                u"خودکار",
     .tooltipText = u"تبدیل خودکار  متن "
                    u"فارسی نوشته  شده "
                    u"با حروف لاتین به "
                    u"حروف فارسی پس از "
                    u"زدن کلید فاصله ",
     .temporary = true,
     .officeTag = u"{13040F47-12A5-4684-90C1-A61D7B7ED53F}",
     .handler = &TAddInModule::adxCommandBar1Controls0Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"تبدیل  منتخب به "
                u"فارسی ",
     .tooltipText = u"تبدیل متن لاتین "
                    u"انتخاب شده به "
                    u"حروف فارسی ",
     .temporary = true,
     .officeTag = u"{2FEDB08F-FE1C-4482-9229-6EF9C8680282}",
     .handler = &TAddInModule::adxCommandBar1Controls1Click},
    {.kind = TbarKind::dropDownList,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"",
     .tooltipText = u"کلمات جایگزین ",
     .temporary = true,
     .officeTag = u"{D0745A8A-3E6F-4CBD-9E6C-2CBAA06BEE69}",
     .handler = &TAddInModule::oldWordCommandBarControls2Change},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u" ویرایش حروف",
     .tooltipText = u"ویرایش تک تک حروف "
                    u" کلمه و افزودن "
                    u"حروف و نشانه  ها ",
     .temporary = true,
     .officeTag = u"{DAD673F0-84AE-4C95-878A-2B9900A67377}",
     .handler = &TAddInModule::oldWordCommandBarControls3Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonIconAndCaption,
     .glyph = TcommandGlyph::leftToRight,
     .caption = u"خواندن از چپ",
     .tooltipText = u"خواندن متن "
                    u"پاراگراف از چپ "
                    u"به راست، مناسب "
                    u"برای متن  "
                    u"انگلیسی و دیگر "
                    u"زبانهای لاتین ",
     .temporary = false,
     .officeTag = u"{84C1CE7C-B911-46C3-B4EC-E1EB809D5EE4}",
     .handler = &TAddInModule::oldWordCommandBarControls5Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonIconAndCaption,
     .glyph = TcommandGlyph::rightToLeft,
     .caption = u"خواندن از راست",
     .tooltipText = u"خواندن متن "
                    u"پاراگراف از راست "
                    u"به چپ، مناسب برای "
                    u"متن فارسی ",
     .temporary = false,
     .officeTag = u"{384C1EB4-BC73-4249-AF59-35D2E5224866}",
     .handler = &TAddInModule::oldWordCommandBarControls4Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"تبدیل اعداد",
     .tooltipText = u"تبدیل اعداد در "
                    u"متن  منتخب به "
                    u"فارسی ",
     .temporary = false,
     .officeTag = u"{FD6C4817-5516-483C-8E57-FCDA17C2A36B}",
     .handler = &TAddInModule::oldWordCommandBarControls6Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"فاصله\u0654 مجازی",
     .tooltipText = u"افزودن فاصله\u0654 "
                    u"مجازی به متن "
                    u"برای جداسازی "
                    u"بخشهای کلمه",
     .temporary = false,
     .officeTag = u"{6F0F9340-2C02-4D8E-85ED-9B30A25A4A6D}",
     .handler = &TAddInModule::oldWordCommandBarControls7Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"ارسال نامه",
     .tooltipText = u"Outlook ارسال متن "
                    u"فارسی در بدنه\u0654 "
                    u"ایمیل  به وسیله \u0654 ",
     .temporary = false,
     .officeTag = u"{371A0E20-F837-4A81-BE01-57313AA19E5D}",
     .handler = &TAddInModule::oldWordCommandBarControls8Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"ارسال به صورت "
                u"پیوست",
     .tooltipText = u" Outlook ارسال متن "
                    u"فارسی به صورت "
                    u"پیوست به وسیله\u0654  ",
     .temporary = false,
     .officeTag = u"{76B6C430-2B71-48DD-B71A-95B156B74D10}",
     .handler = &TAddInModule::oldWordCommandBarControls9Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"خطاطی",
     .tooltipText = u"تبدیل فونت متن "
                    u"انتخاب شده به "
                    u"نستعلیق ",
     .temporary = false,
     .officeTag = u"{1102A0EE-447B-453B-9653-E4F4337CF46B}",
     .handler = &TAddInModule::oldWordCommandBarControls10Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"راهنما",
     .tooltipText = u"راهنمای استفاده "
                    u"از برنامه ",
     .temporary = false,
     .officeTag = u"{4CE05B57-6031-4090-B3ED-8B7EFBA9EA8F}",
     .handler = &TAddInModule::oldWordCommandBarControls12Click},
    {.kind = TbarKind::button,
     .style = adxMsoButtonCaption,
     .glyph = TcommandGlyph::none,
     .caption = u"درباره",
     .tooltipText = u"",
     .temporary = false,
     .officeTag = u"{23598FCA-BFA3-46C7-B86E-822C940D4795}",
     .handler = &TAddInModule::oldWordCommandBarControls13Click},
};

// The design entries of the drop-down list, control 2.
constexpr std::u16string_view barListEntries[] = {u"one", u"two three"};

// The name of the existing command bar that makeContextMenu adds its one button to.
constexpr std::u16string_view contextMenuName = u"Text";
constexpr std::u16string_view contextMenuCaption = u"ویرایش حروف...";
// Set as the office tag of the context-menu button, just as each bar row carries its own tag.
constexpr std::u16string_view contextMenuTag = u"{600FC1BE-7DC1-45A1-BC85-3483FE52E6DE}";

// Works one UTF-16 code unit at a time and replaces the four characters that could start markup or
// end a double-quoted attribute; for example, u"a<b\"c" becomes u"a&lt;b&quot;c". All other units
// pass through unchanged, including surrogate pairs and every Persian character.
std::u16string xmlEscaped(std::u16string_view text) {
    std::u16string escaped;
    for (const char16_t unit : text) {
        switch (unit) {
        case u'&': escaped += u"&amp;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        case u'"': escaped += u"&quot;"; break;
        default: escaped += unit;
        }
    }
    return escaped;
}

// Appends ` name="value"` with a leading space, so calls can follow an element name directly. Only
// the value is escaped, so the name must already be a plain XML name.
void addAttribute(std::u16string& xml, std::u16string_view name, std::u16string_view value) {
    xml += u' ';
    xml += name;
    xml += u"=\"";
    xml += xmlEscaped(value);
    xml += u'"';
}

// Writes one self-closing element for a row. Label, enabled state, visibility and image are given
// as callback names instead of fixed values, while the tips, description and size string are
// written as literal text.
std::u16string controlXml(const TribbonRow& row) {
    static constexpr std::u16string_view elements[] = {u"button", u"checkBox", u"editBox",
                                                       u"dropDown", u"gallery"};
    // The cast gives the enum's position in its declaration; a new TribbonKind without a matching
    // entry here would index past the table.
    const auto element = elements[static_cast<int>(row.kind)];
    std::u16string xml = u"<";
    xml += element;
    addAttribute(xml, u"id", row.id);
    addAttribute(xml, u"getLabel", u"ribbonGetLabel");
    addAttribute(xml, u"getEnabled", u"ribbonGetEnabled");
    addAttribute(xml, u"getVisible", u"ribbonGetVisible");
    if (!row.showCaption) addAttribute(xml, u"showLabel", u"false");
    if (row.size == TadxRibbonControlSize::csLarge) addAttribute(xml, u"size", u"large");
    // Names the image callback only for rows that have a picture from one of the two sources that
    // makeRibbonTab sets.
    if (row.image >= 0 || row.glyph != TcommandGlyph::none) {
        addAttribute(xml, u"getImage", u"ribbonGetImage");
    }
    if (!row.screenTip.empty()) addAttribute(xml, u"screentip", row.screenTip);
    if (!row.superTip.empty()) addAttribute(xml, u"supertip", row.superTip);
    if (!row.description.empty()) addAttribute(xml, u"description", row.description);
    if (!row.sizeString.empty()) addAttribute(xml, u"sizeString", row.sizeString);
    // Each kind gets the callbacks for its own interaction: a button gets an action, a check box a
    // pressed state and an action, and an edit box its text and a change callback.
    switch (row.kind) {
    case TribbonKind::button: addAttribute(xml, u"onAction", u"ribbonOnAction"); break;
    case TribbonKind::checkBox:
        addAttribute(xml, u"getPressed", u"ribbonGetPressed");
        addAttribute(xml, u"onAction", u"ribbonOnCheck");
        break;
    case TribbonKind::editBox:
        addAttribute(xml, u"getText", u"ribbonGetText");
        addAttribute(xml, u"onChange", u"ribbonOnChange");
        break;
    case TribbonKind::gallery:
        // Builds a one-character string by adding the count to u'0'; rows = 3 gives u"3", while 10
        // or more would give a character past u'9'.
        addAttribute(xml, u"rows", std::u16string(1, static_cast<char16_t>(u'0' + row.rows)));
        // A gallery falls through to take the same item callbacks as a drop-down, since both list
        // their items the same way.
        [[fallthrough]];
    case TribbonKind::dropDown:
        addAttribute(xml, u"getItemCount", u"ribbonGetItemCount");
        addAttribute(xml, u"getItemID", u"ribbonGetItemId");
        addAttribute(xml, u"getItemLabel", u"ribbonGetItemLabel");
        addAttribute(xml, u"getSelectedItemIndex", u"ribbonGetSelectedItemIndex");
        addAttribute(xml, u"onAction", u"ribbonOnSelect");
        break;
    }
    xml += u"/>";
    return xml;
}

} // namespace

// Builds the whole customUI document: one tab holding the groups of groupRows in order, each
// filled with the rows of ribbonRows whose group equals its index. Every row is scanned once per
// group, so seven times, but written only in its own group.
std::u16string ribbonDescriptionXml() {
    std::u16string xml = u"<customUI";
    addAttribute(xml, u"xmlns", u"http://schemas.microsoft.com/office/2006/01/customui");
    addAttribute(xml, u"onLoad", u"ribbonOnLoad");
    xml += u"><ribbon><tabs><tab";
    addAttribute(xml, u"id", tabId);
    addAttribute(xml, u"label", tabCaption);
    xml += u'>';
    // A group with no rows would still be written, as an empty group element.
    for (std::size_t group = 0; group < std::size(groupRows); ++group) {
        xml += u"<group";
        addAttribute(xml, u"id", groupRows[group].id);
        addAttribute(xml, u"label", groupRows[group].caption);
        xml += u'>';
        for (const auto& row : ribbonRows) {
            if (static_cast<std::size_t>(row.group) == group) xml += controlXml(row);
        }
        xml += u"</group>";
    }
    xml += u"</tab></tabs></ribbon></customUI>";
    return xml;
}

// There is no controller yet; it comes with OnCreate, so any handler fired before that does
// nothing. Every bind call during construction fills the handler map, so the map is complete when
// the constructor returns.
TAddInModule::TAddInModule(TaddInServices services)
    : TadxCOMAddInModule(services.toolkit), services(std::move(services)) {
    setAddInName(u"tolvirak");
    setRegisterForAllUsers(true);
    // Word is the only host application set here.
    setSupportedApps(ohaWord);
    setHandleShortcuts(true);
    setLoadBehavior(3);
    setDescription(u"");
    // Both events forward to members, which keeps the work in named methods that can be read and
    // tested alone.
    OnCreate = [this](TObject* sender) { adxCOMAddInModuleCreate(sender); };
    OnKeyDown = [this](TObject* sender, TadxKeyDownEventArgs& args) {
        adxCOMAddInModuleKeyDown(sender, args);
    };

    oldWordCommandBar = new TadxCommandBar(this);
    adxWordAppEvents1 = new TadxWordAppEvents(this);
    tolvirakRibbonTab = new TadxRibbonTab(*this);
    correctionContextMenu = new TadxContextMenu(this);
    adxKeyboardShortcut1 = new TadxKeyboardShortcut(*this);
    ImageList = new TImageList(this);

    // The pictures are added in listPictures order, so image0 gets index 0 and so on up to 7,
    // matching the image numbers in ribbonRows.
    ImageList->setSize(32, 32);
    for (const auto picture : listPictures) {
        ImageList->Add(
            TembeddedPngPicture(std::span<const std::uint8_t>(picture.data(), picture.size())));
    }
    // The command bar is built before the tab; its pointer is later handed to the controller by
    // adxCOMAddInModuleCreate.
    makeCommandBar();
    adxWordAppEvents1->OnWindowSelectionChange =
        [this](TObject* sender, const std::shared_ptr<TWordSelection>& selection) {
            adxWordAppEvents1WindowSelectionChange(sender, selection);
        };
    // The tab is built after the image list is filled, since makeRibbonTab passes ImageList to the
    // tab.
    makeRibbonTab();
    makeContextMenu();
    // The shortcut runs convertWordSelectionToFarsi with true, where the ribbon and bar conversion
    // buttons pass false.
    adxKeyboardShortcut1->setShortcutText(u"Ctrl+T");
    adxKeyboardShortcut1->OnAction =
        bind(*adxKeyboardShortcut1, &TAddInModule::adxKeyboardShortcut1Action);
}

TAddInModule::~TAddInModule() {
    // The global is reset only when it still points at this module's controller; if another
    // module's creation replaced it, it is left alone.
    if (ownController && tolvirakForWord == ownController.get()) {
        tolvirakForWord = nullptr;
    }
}

// A null handler gives an empty event and records nothing, so handlerOf later returns nullptr for
// that control. Otherwise the control's address is mapped to the handler, replacing any earlier
// entry, and the returned closure calls the member on this module with the sender. The closure
// captures this, so it is only valid while the module lives.
TNotifyEvent TAddInModule::bind(const TComponent& control, THandler handler) {
    if (handler == nullptr) return {};
    handlers[&control] = handler;
    return [this, handler](TObject* sender) { (this->*handler)(sender); };
}

// Looks the control up by its address; a control never bound, or bound with a null handler, gives
// nullptr.
TAddInModule::THandler TAddInModule::handlerOf(const TComponent& control) const {
    const auto found = handlers.find(&control);
    return found == handlers.end() ? nullptr : found->second;
}

// Gives the tab its id, caption, host ribbon and image list, adds every group in groupRows order,
// then builds one framework control per row of ribbonRows.
void TAddInModule::makeRibbonTab() {
    tolvirakRibbonTab->setId(std::u16string(tabId));
    tolvirakRibbonTab->setCaption(std::u16string(tabCaption));
    tolvirakRibbonTab->setRibbons(msrWordDocument);
    tolvirakRibbonTab->setImages(ImageList);
    for (const auto& group : groupRows) {
        tolvirakRibbonTab->addGroup(std::u16string(group.id), std::u16string(group.caption));
    }
    for (const auto& row : ribbonRows) {
        // The group number becomes the index that addControl takes, matching the order in which
        // addGroup was called above.
        const auto group = static_cast<std::size_t>(row.group);
        const std::u16string id(row.id);
        // Each current kind sets this in its case; the common setters after the switch rely on
        // that.
        TadxRibbonControl* control = nullptr;
        switch (row.kind) {
        case TribbonKind::button: {
            auto& button = tolvirakRibbonTab->addControl<TadxRibbonButton>(group, id);
            button.OnClick = bind(button, row.handler);
            control = &button;
            break;
        }
        case TribbonKind::checkBox: {
            auto& box = tolvirakRibbonTab->addControl<TadxRibbonCheckBox>(group, id);
            box.OnClick = bind(box, row.handler);
            control = &box;
            break;
        }
        case TribbonKind::editBox: {
            auto& edit = tolvirakRibbonTab->addControl<TadxRibbonEditBox>(group, id);
            edit.setMaxLength(-1);
            edit.OnChange = bind(edit, row.handler);
            control = &edit;
            break;
        }
        case TribbonKind::dropDown:
        case TribbonKind::gallery: {
            // Both kinds are added to the tab and then handled through one reference, so the item
            // and selection code below is shared.
            auto& list = row.kind == TribbonKind::gallery
                             ? tolvirakRibbonTab->addControl<TadxRibbonGallery>(group, id)
                             : tolvirakRibbonTab->addControl<TadxRibbonDropDown>(group, id);
            // Only a gallery takes a row count; for a drop-down the cast gives null and this step
            // is skipped.
            if (auto* gallery = dynamic_cast<TadxRibbonGallery*>(&list)) {
                gallery->setRows(row.rows);
            }
            // Items are matched by comparing the item's control id with this row's id, and are
            // added in itemRows order.
            for (const auto& item : itemRows) {
                if (item.control == row.id) {
                    list.Items().Add(std::u16string(item.id), std::u16string(item.caption));
                }
            }
            // Selects the first item; for the alternative-words drop-down that is the item with
            // the empty caption.
            list.setSelectedItemIndex(0);
            list.OnChange = bind(list, row.handler);
            control = &list;
            break;
        }
        }
        // Properties common to every kind are applied in one place after the switch, so a new
        // TribbonRow field reaches every kind from here. Empty strings and -1 are passed on as
        // well.
        control->setCaption(std::u16string(row.caption));
        control->setSize(row.size);
        control->setImageIndex(row.image);
        control->setGlyph(glyphPicture(row.glyph));
        control->setEnabled(row.enabled);
        control->setVisible(row.visible);
        control->setShowCaption(row.showCaption);
        control->setSizeString(std::u16string(row.sizeString));
        control->setScreenTip(std::u16string(row.screenTip));
        control->setSuperTip(std::u16string(row.superTip));
        control->setDescription(std::u16string(row.description));
    }
}

// Names the bar, sets its protection and adds one control per row of barRows, in order, so each
// control's position matches its row's position.
void TAddInModule::makeCommandBar() {
    oldWordCommandBar->setCommandBarName(std::u16string(commandBarName));
    oldWordCommandBar->setProtection(adxMsoBarNoChangeDock);
    for (const auto& row : barRows) {
        TadxCommandBarControl* control = nullptr;
        // The drop-down list gets barListEntries as its items; every other row becomes a button
        // with its row's style and glyph.
        if (row.kind == TbarKind::dropDownList) {
            auto& list = oldWordCommandBar->addControl<TadxCommandBarDropDownList>(*this);
            list.setItems(
                std::vector<std::u16string>(std::begin(barListEntries), std::end(barListEntries)));
            list.OnChange = bind(list, row.handler);
            control = &list;
        } else {
            auto& button = oldWordCommandBar->addControl<TadxCommandBarButton>(*this);
            button.setStyle(row.style);
            button.setGlyph(glyphPicture(row.glyph));
            button.OnClick = bind(button, row.handler);
            control = &button;
        }
        // Caption, tooltip, temporary flag and office tag are set the same way whatever the row's
        // kind.
        control->setCaption(std::u16string(row.caption));
        control->setTooltipText(std::u16string(row.tooltipText));
        control->setTemporary(row.temporary);
        control->setOfficeTag(std::u16string(row.officeTag));
    }
}

// Adds one temporary button to the existing command bar named by contextMenuName. Its handler is
// named here directly rather than coming from a table.
void TAddInModule::makeContextMenu() {
    correctionContextMenu->setCommandBarName(std::u16string(contextMenuName));
    auto& button = correctionContextMenu->addControl<TadxCommandBarButton>(*this);
    button.setCaption(std::u16string(contextMenuCaption));
    button.setTemporary(true);
    button.setOfficeTag(std::u16string(contextMenuTag));
    button.OnClick = bind(button, &TAddInModule::correctionContextMenuControls0Click);
}

// Forwards to ribbonDescriptionXml, which needs no module, so the XML is the same whichever module
// asks for it.
std::u16string TAddInModule::ribbonDescription() const {
    return ribbonDescriptionXml();
}

// Returns the global only while it is this module's own controller. It gives nullptr before
// OnCreate, and also after another module's creation has overwritten the global, so only the
// module that last created a controller acts on events.
TTolvirakForWord* TAddInModule::reachableController() const {
    return ownController && tolvirakForWord == ownController.get() ? tolvirakForWord : nullptr;
}

void TAddInModule::adxCOMAddInModuleCreate(TObject*) {
    // The seven ids must match ids in ribbonRows. If OnCreate runs again, the new controller
    // replaces the old one, which is destroyed on assignment.
    ownController = std::make_unique<TTolvirakForWord>(
        *this, u"alternativeWordsAdxRibbonDropDown", u"editLatinAdxRibbonEdit", u"editLatinButton",
        u"editLettersAdxRibbonButton", u"automaticConversionRibbonButton",
        u"typeInFarsiNumbersCheckbox", u"typeInFarsiSignsCheckbox", oldWordCommandBar,
        services.platform);
    // The controller is published only after it is fully built, so while it is being constructed
    // the global still holds its previous value.
    tolvirakForWord = ownController.get();
}

void TAddInModule::adxCOMAddInModuleKeyDown(TObject*, TadxKeyDownEventArgs& args) {
    // Key presses reach the controller only through reachableController, like every other event.
    if (auto* controller = reachableController()) controller->handleKeyDown(args);
}

namespace {

// Never returns null. It throws std::runtime_error when the module has no Word application, and
// EwordCallRefused when Word gives no selection, for example when no document window is open.
std::shared_ptr<TWordSelection> selectionOf(const TadxCOMAddInModule& module) {
    const auto& word = module.WordApp();
    if (!word) throw std::runtime_error("Word is not connected");
    auto selection = word->Selection();
    if (!selection) throw EwordCallRefused("Application.Selection", "no document window is open");
    return selection;
}

} // namespace

void TAddInModule::makeSelectionRightToLeft() {
    // The selection is fetched anew for each call. If the second fetch or call throws, the
    // paragraph direction has already been changed and the run direction has not.
    selectionOf(*this)->RtlPara();
    selectionOf(*this)->RtlRun();
}

void TAddInModule::makeSelectionLeftToRight() {
    // The left-to-right mirror of makeSelectionRightToLeft, with the same two separate fetches and
    // the same partial outcome on failure.
    selectionOf(*this)->LtrPara();
    selectionOf(*this)->LtrRun();
}

namespace {

// The state of the clicked check box, which already holds the new state;
// the box of that Id when the handler is called without it.
bool pressedState(const TadxCOMAddInModule& module, TObject* sender, std::u16string_view id) {
    // The sender is tried first. If it is null or not a check box, the box is looked up by id; if
    // neither gives a check box, a std::logic_error names the id in UTF-8.
    auto* box = dynamic_cast<TadxRibbonCheckBox*>(sender);
    if (!box) box = dynamic_cast<TadxRibbonCheckBox*>(module.FindRibbonControl(id));
    if (!box) throw std::logic_error("The module has no check box " + encodeUtf8(id));
    return box->Pressed();
}

} // namespace

// Each handler forwards to one operation, and does nothing while its module
// has no controller.

void TAddInModule::adxWordAppEvents1WindowSelectionChange(TObject*,
                                                          const std::shared_ptr<TWordSelection>&) {
    if (auto* controller = reachableController()) {
        // A selection change only restarts the correction's timer and passes nothing else to the
        // controller.
        controller->correction->resetTimePassedFromLastSelectionChange();
    }
}

void TAddInModule::adxKeyboardShortcut1Action(TObject*) {
    if (auto* controller = reachableController()) {
        // Passes true, where both conversion buttons pass false to the same method.
        controller->convertWordSelectionToFarsi(true);
    }
}

void TAddInModule::correctionContextMenuControls0Click(TObject*) {
    if (auto* controller = reachableController()) {
        // The context-menu entry, the ribbon's editLetters button and the bar's fourth button all
        // lead to the same editWordLetters call.
        controller->correction->editWordLetters();
    }
}

void TAddInModule::tolvirakRibbonTabControls0Controls0Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->toggleAutomaticConversion();
    }
}

void TAddInModule::tolvirakRibbonTabControls0Controls1Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->convertWordSelectionToFarsi(false);
    }
}

void TAddInModule::tolvirakRibbonTabControls0Controls2Click(TObject*) {
    // The controller is only checked here; the work is done on the Word selection directly, and
    // selectionOf can still throw.
    if (reachableController() != nullptr) {
        makeSelectionRightToLeft();
    }
}

void TAddInModule::tolvirakRibbonTabControls0Controls3Click(TObject*) {
    if (reachableController() != nullptr) {
        makeSelectionLeftToRight();
    }
}

void TAddInModule::tolvirakRibbonTabControls1Controls1Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->correction->editWordLetters();
    }
}

void TAddInModule::tolvirakRibbonTabControls2Controls0Click(TObject* Sender) {
    if (auto* controller = reachableController()) {
        // The new pressed state comes from the clicked box, and true is passed alongside it; the
        // signs check box below does the same.
        controller->setTypeInFarsiNumbers(
            pressedState(*this, Sender, u"typeInFarsiNumbersCheckbox"), true);
    }
}

void TAddInModule::tolvirakRibbonTabControls2Controls1Click(TObject* Sender) {
    if (auto* controller = reachableController()) {
        controller->setTypeInFarsiSigns(pressedState(*this, Sender, u"typeInFarsiSignsCheckbox"),
                                        true);
    }
}

void TAddInModule::tolvirakRibbonTabControls2Controls2Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->convertNumbersInWordSelection(true);
    }
}

void TAddInModule::tolvirakRibbonTabControls3Controls0Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->insertVirtualSpace();
    }
}

// The gallery's change event inserts an expression; its selected item is not read here.
void TAddInModule::tolvirakRibbonTabControls3Controls1Change(TObject*) {
    if (auto* controller = reachableController()) {
        controller->insertExpression();
    }
}

void TAddInModule::tolvirakRibbonTabControls3Controls1Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->sendDocumentContentAsEmail();
    }
}

void TAddInModule::tolvirakRibbonTabControls4Controls1Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->sendDocumentAsAttachment();
    }
}

void TAddInModule::tolvirakRibbonTabControls0Controls4Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->setTextFontToNastaliq();
    }
}

void TAddInModule::tolvirakRibbonTabControls4Controls3Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->showHelpForm();
    }
}

void TAddInModule::tolvirakRibbonTabControls4Controls2Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->showUpdateForm();
    }
}

void TAddInModule::tolvirakRibbonTabControls4Controls0Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->showAboutForm();
    }
}

void TAddInModule::adxCommandBar1Controls0Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->toggleAutomaticConversion();
    }
}

void TAddInModule::adxCommandBar1Controls1Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->convertWordSelectionToFarsi(false);
    }
}

void TAddInModule::oldWordCommandBarControls2Change(TObject*) {
    if (auto* controller = reachableController()) {
        // Control 2 is taken as a drop-down list by reference, so std::bad_cast is thrown if the
        // bar's third row ever becomes another kind. The list's current text is passed to the
        // correction.
        controller->correction->onAlternativeWordsDropDownChange(
            dynamic_cast<TadxCommandBarDropDownList&>(*oldWordCommandBar->Controls(2)).Text());
    }
}

void TAddInModule::oldWordCommandBarControls3Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->correction->editWordLetters();
    }
}

// Handler numbers do not follow bar positions: this handler serves the left-to-right row at
// position 4, and Controls4Click serves the right-to-left row at position 5.
void TAddInModule::oldWordCommandBarControls5Click(TObject*) {
    if (reachableController() != nullptr) {
        makeSelectionLeftToRight();
    }
}

void TAddInModule::oldWordCommandBarControls4Click(TObject*) {
    if (reachableController() != nullptr) {
        makeSelectionRightToLeft();
    }
}

void TAddInModule::oldWordCommandBarControls6Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->convertNumbersInWordSelection(true);
    }
}

void TAddInModule::oldWordCommandBarControls7Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->insertVirtualSpace();
    }
}

void TAddInModule::oldWordCommandBarControls8Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->sendDocumentContentAsEmail();
    }
}

void TAddInModule::oldWordCommandBarControls9Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->sendDocumentAsAttachment();
    }
}

void TAddInModule::oldWordCommandBarControls10Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->setTextFontToNastaliq();
    }
}

void TAddInModule::oldWordCommandBarControls12Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->showHelpForm();
    }
}

void TAddInModule::oldWordCommandBarControls13Click(TObject*) {
    if (auto* controller = reachableController()) {
        controller->showAboutForm();
    }
}

// Called by makeAddInModule with the services it assembled; they are moved into the module, which
// later hands services.platform to its controller.
std::unique_ptr<TadxCOMAddInModule> createAddInModule(TaddInServices services) {
    return std::make_unique<TAddInModule>(std::move(services));
}

} // namespace tolvirak
