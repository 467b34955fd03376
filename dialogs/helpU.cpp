/*
 * Builds a fixed-size help dialog with a web-browser view across the top and a return button
 * below. It shows the library folder's help page in that view modally, and the return button ends
 * the modal loop with mrClose.
 */
#include "dialogs/helpU.h"

#include "platform/files/fileSystemU.h"

namespace tolvirak {

ThelpForm::ThelpForm(TComponent* owner, TformToolkit& toolkit) : TForm(owner, toolkit) {
    setName("helpForm");
    setCaption(u"راهنما");
    setBorderStyle(TFormBorderStyle::bsDialog);
    setBorderIcons({.biSystemMenu = true, .biMinimize = false, .biMaximize = false});
    setClientSize(748, 613);
    setColor(clWhite);
    setBiDiMode(TBiDiMode::bdRightToLeft);
    setPosition(TPosition::poScreenCenter);

    helpWebBrowser = new TWebBrowser(this);
    helpWebBrowser->setName("helpWebBrowser");
    helpWebBrowser->setParent(this);
    helpWebBrowser->setBounds(0, 0, 748, 559);
    // Aligned to the top, so the view keeps the height it is given and stretches across the form's
    // width.
    helpWebBrowser->setAlign(TAlign::alTop);
    helpWebBrowser->setTabOrder(1);

    returnButton = new TButton(this);
    returnButton->setName("returnButton");
    returnButton->setParent(this);
    returnButton->setBounds(352, 580, 75, 25);
    returnButton->setCaption(u"بازگشت");
    returnButton->setTabOrder(0);
    returnButton->setModalResult(mrClose);

    // The first control in tab order has the focus.
    setActiveControl(returnButton);
    afterConstruction();
}

std::u16string ThelpForm::helpPagePath() {
    // With a backslash separator this is "help\help.html", so a dllDirectory of "D:\lib\" gives
    // "D:\lib\help\help.html".
    return u"help" + platformPathSeparator() + u"help.html";
}

void ThelpForm::launchHelpDialog(const std::u16string& dllDirectory) {
    // Still aligned to the top, so a white band stays above the button.
    helpWebBrowser->setHeight(browserHeightWhenShown);
    helpWebBrowser->Navigate(dllDirectory + helpPagePath());
    ShowModal();
}

} // namespace tolvirak
