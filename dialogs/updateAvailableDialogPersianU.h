#pragma once
// The notice of a newer release: its version, one line of release notes, and
// buttons that open the download and information links.

#include "dialogs/updateManagerU.h"
#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"
#include "platform/shell/shellU.h"

#include <string>

namespace tolvirak {

class TupdateAvailableDialogForm : public TForm {
public:
    // Builds the form with its controls. Links are opened through shell,
    // which must outlive the form; owner frees the form unless the caller
    // does first.
    TupdateAvailableDialogForm(TComponent* owner, TformToolkit& toolkit, TshellOpener& shell);

    // Names the manager's latest version and productFullName, shows its
    // release notes centred across the form, and shows the dialog; returns
    // when it closes.
    void launchUpdateAvailableDialog(TUpdateManager& updateManager,
                                     const std::u16string& productFullName);

    void downloadButtonClick(TObject* sender);
    void infoButtonClick(TObject* sender);

    TLabel* nameAndVersionLabel;
    TLabel* Label4;
    TLabel* releaseNotesLabel;
    TButton* downloadButton;
    TButton* infoButton;
    TButton* Button3;
    TUpdateManager* updateManager = nullptr;

private:
    TlinkOpener linkOpener;
};

} // namespace tolvirak
