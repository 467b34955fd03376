/*
 * Builds the update notice form in code and fills it in when it is launched. The constructor lays
 * out two right-to-left labels, a left-to-right notes label and three buttons. The version label's
 * caption holds XXX and YYY placeholders. launchUpdateAvailableDialog replaces those placeholders,
 * autosizes and centres the notes, and shows the form modally. The two link buttons read their
 * links through linkOpener from the manager stored at launch, so before a launch they do nothing.
 */
#include "dialogs/updateAvailableDialogPersianU.h"

#include "platform/forms/placeControlU.h"
#include "platform/locale/decimalSeparatorU.h"

namespace tolvirak {
namespace {

void replaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    // The search resumes after the inserted text, so a replacement that contains what is not
    // replaced again. For example, XXX replaced by XXXX is handled once.
    for (std::size_t at = text.find(what); at != std::u16string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

} // namespace

TupdateAvailableDialogForm::TupdateAvailableDialogForm(TComponent* owner, TformToolkit& toolkit,
                                                       TshellOpener& shell)
    : TForm(owner, toolkit), linkOpener(shell, u"") {
    setName("updateAvailableDialogForm");
    setCaption(u"نگارش جدید ");
    setBiDiMode(TBiDiMode::bdRightToLeft);
    setBorderStyle(TFormBorderStyle::bsDialog);
    setBorderIcons({.biSystemMenu = true, .biMinimize = false, .biMaximize = false});
    setClientSize(429, 173);
    setPosition(TPosition::poScreenCenter);

    // The arguments are left, top, width and height. This label ends at 201 + 209 = 410 and Label4
    // at 233 + 177 = 410, the right edges that the tests hold.
    nameAndVersionLabel =
        placeControl(new TLabel(this), "nameAndVersionLabel", this, 201, 20, 209, 13);
    nameAndVersionLabel->setBiDiMode(TBiDiMode::bdRightToLeft);
    nameAndVersionLabel->setCaption(u"نگارش جدیدی (XXX) از "
                                    u"برنامه\u0654 YYY آماده "
                                    u"است.");
    Label4 = placeControl(new TLabel(this), "Label4", this, 233, 39, 177, 13);
    Label4->setBiDiMode(TBiDiMode::bdRightToLeft);
    Label4->setCaption(u"مختصری از "
                       u"امکانات جدید "
                       u"در این نگارش:");
    // 88 px is only the designed width; at launch the label autosizes to the notes and is centred.
    releaseNotesLabel = placeControl(new TLabel(this), "releaseNotesLabel", this, 175, 58, 88, 13);
    releaseNotesLabel->setBiDiMode(TBiDiMode::bdLeftToRight);
    releaseNotesLabel->setCaption(u"releaseNotes");

    downloadButton = placeControl(new TButton(this), "downloadButton", this, 289, 132, 121, 25);
    downloadButton->setCaption(u"دریافت (Download)");
    downloadButton->setBiDiMode(TBiDiMode::bdRightToLeft);
    downloadButton->setTabOrder(0);
    downloadButton->OnClick = [this](TObject* sender) { downloadButtonClick(sender); };
    infoButton = placeControl(new TButton(this), "infoButton", this, 144, 132, 95, 25);
    infoButton->setCaption(u"اطلاعات بیشتر");
    infoButton->setBiDiMode(TBiDiMode::bdRightToLeft);
    infoButton->setTabOrder(1);
    infoButton->OnClick = [this](TObject* sender) { infoButtonClick(sender); };
    Button3 = placeControl(new TButton(this), "Button3", this, 24, 132, 75, 25);
    Button3->setCaption(u"بازگشت");
    Button3->setBiDiMode(TBiDiMode::bdRightToLeft);
    Button3->setTabOrder(2);
    // Clicking Button3 ends the modal run with mrClose; the other two buttons set no result, so
    // the dialog stays open after they are clicked.
    Button3->setModalResult(mrClose);
    setActiveControl(downloadButton);
    afterConstruction();
}

void TupdateAvailableDialogForm::launchUpdateAvailableDialog(
    TUpdateManager& manager, const std::u16string& productFullName) {
    // The pointer stays stored after the dialog closes, and the click handlers read the links
    // through it.
    updateManager = &manager;
    // The placeholders are replaced in the current caption, so a second launch on the same form
    // finds none left.
    std::u16string caption = nameAndVersionLabel->Caption();
    replaceAll(caption, u"XXX", versionText(manager.latestPublicVersion, userDecimalSeparator()));
    replaceAll(caption, u"YYY", productFullName);
    nameAndVersionLabel->setCaption(caption);

    // Autosize is switched on before the caption is set, so Width() below reflects the notes. For
    // example, 12 characters at 7 px on a 435 px outer width give (435 − 84) / 2 = 175.
    releaseNotesLabel->setAutoSize(true);
    releaseNotesLabel->setCaption(manager.releaseNotes);
    // Centred across the form's outer width; notes wider than the form stand
    // out on both sides.
    releaseNotesLabel->setLeft((Width() - releaseNotesLabel->Width()) / 2);
    // ShowModal returns only when Button3 is clicked or the window is closed.
    ShowModal();
}

void TupdateAvailableDialogForm::downloadButtonClick(TObject*) {
    // updateManager is null before a launch, so a click then does nothing.
    if (updateManager) {
        linkOpener.open(updateManager->downloadUrl);
    }
}

void TupdateAvailableDialogForm::infoButtonClick(TObject*) {
    if (updateManager) {
        linkOpener.open(updateManager->infoUrl);
    }
}

} // namespace tolvirak
