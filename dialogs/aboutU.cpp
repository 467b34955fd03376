/*
 * Builds the about box and fills it in. The product links come from build settings as ASCII text
 * widened to UTF-16. launchAboutForm writes the version in the user's decimal notation before
 * showing the box modally. The two link labels open the web site, and a mail to the support
 * address, through the shell opener.
 */
#include "dialogs/aboutU.h"

#include "platform/forms/placeControlU.h"
#include "platform/forms/pngPictureU.h"
#include "platform/locale/decimalSeparatorU.h"

#include <cstdio>

namespace tolvirak {
namespace {

#include "productPicture.inc"

// Widens each byte to one char16_t of the same value, with no UTF-8 decoding; the cast through
// unsigned char keeps bytes above 127 from turning negative.
std::u16string asciiToUtf16(const char* text) {
    std::u16string result;
    for (; *text; ++text) {
        result += static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    return result;
}

// A label that reads as a link: blue, underlined, with the hand pointer.
void makeLink(TLabel& label) {
    TFont font = label.Font();
    font.Color = clBlue;
    font.Style.underline = true;
    label.setFont(font);
    label.setCursor(TCursor::crHandPoint);
}

} // namespace

TproductLinks defaultProductLinks() {
    return {asciiToUtf16(TOLVIRAK_SITE_ADDRESS), asciiToUtf16(TOLVIRAK_SITE_NAME),
            asciiToUtf16(TOLVIRAK_SUPPORT_ADDRESS)};
}

std::u16string aboutVersionLine(double version, std::u16string_view separator) {
    char digits[64];
    // %.1f rounds to one digit after the point, and the loop then puts separator in place of the
    // point: 2.5 with separator "/" gives "نگارش: 2/5".
    std::snprintf(digits, sizeof digits, "%.1f", version);
    std::u16string text = u"نگارش: ";
    for (const char* c = digits; *c; ++c) {
        if (*c == '.') {
            text += separator;
        } else {
            text += static_cast<char16_t>(*c);
        }
    }
    return text;
}

// links is declared before linkOpener, so it is filled from productLinks before linkOpener is
// built from links.supportAddress; with the members in the other order, the opener would read the
// address before it exists.
TaboutForm::TaboutForm(TComponent* owner, TformToolkit& toolkit, TshellOpener& shell,
                       TproductLinks productLinks)
    : TForm(owner, toolkit), links(std::move(productLinks)),
      linkOpener(shell, links.supportAddress) {
    setName("aboutForm");
    setCaption(u"درباره\u0654 Tolvirak for MS Word");
    setBorderStyle(TFormBorderStyle::bsSizeable);
    setBorderIcons({.biSystemMenu = false, .biMinimize = false, .biMaximize = false});
    setClientSize(469, 257);
    setColor(clWhite);
    setBiDiMode(TBiDiMode::bdRightToLeft);
    setPosition(TPosition::poScreenCenter);

    // Every text label is 13 pixels high, right-to-left and transparent over the white form.
    const auto label = [&](const char* name, int left, int top, int width,
                           const std::u16string& caption) {
        auto* control = placeControl(new TLabel(this), name, this, left, top, width, 13);
        control->setBiDiMode(TBiDiMode::bdRightToLeft);
        control->setTransparent(true);
        control->setCaption(caption);
        return control;
    };

    Image1 = placeControl(new TImage(this), "Image1", this, 20, 20, 229, 228);
    Image1->setTransparent(true);
    Image1->setAutoSize(true);
    Image1->setPicture(loadPngPicture(std::span<const std::uint8_t>(productPicture)));

    Label6 = label("Label6", 404, 111, 48, u"پشتیبانی:");
    Label7 = label("Label7", 291, 111, 100, links.supportAddress);
    makeLink(*Label7);
    Label7->OnClick = [this](TObject* sender) { Label7Click(sender); };
    Label3 = label("Label3", 397, 130, 55, u"محصولی از:");
    Label5 = label("Label5", 325, 130, 66, links.webSiteName);
    makeLink(*Label5);
    Label5->OnClick = [this](TObject* sender) { Label5Click(sender); };
    // The caption holds a placeholder until launchAboutForm writes the real version.
    versionLabel = label("versionLabel", 392, 185, 60, u"نگارش: XXXX");

    Button1 = placeControl(new TButton(this), "Button1", this, 274, 180, 75, 25);
    Button1->setCaption(u"بازگشت");
    Button1->setBiDiMode(TBiDiMode::bdLeftToRight);
    Button1->setTabOrder(0);
    Button1->setDefault(true);
    // Pressing the button ends ShowModal with mrOk, and as the default button it also answers
    // Enter.
    Button1->setModalResult(mrOk);
    setActiveControl(Button1);
    afterConstruction();
}

void TaboutForm::launchAboutForm(double currentVersionNumber) {
    versionLabel->setCaption(aboutVersionLine(currentVersionNumber, userDecimalSeparator()));
    ShowModal();
}

void TaboutForm::Label5Click(TObject*) {
    linkOpener.open(links.webSiteAddress);
}

void TaboutForm::Label7Click(TObject*) {
    linkOpener.open(u"mailto:" + links.supportAddress);
}

} // namespace tolvirak
