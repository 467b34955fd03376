#pragma once
// The about box: the product picture, the version, and links to the product
// web site and the support address.

#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"
#include "platform/shell/shellU.h"

#include <string>

namespace tolvirak {

// Where the about box and the update notice point the user; settings of the
// build, placeholders under the reserved .example domain by default.
struct TproductLinks {
    std::u16string webSiteAddress; // the home page the site label opens
    std::u16string webSiteName;    // what the site label shows
    std::u16string supportAddress; // the e-mail address the support label shows and opens
};
TproductLinks defaultProductLinks();

// "نگارش: " and the version with exactly one digit after separator.
std::u16string aboutVersionLine(double version, std::u16string_view separator);

class TaboutForm : public TForm {
public:
    // Builds the form with its controls and the product picture. Links are
    // opened through shell, which must outlive the form; owner frees the
    // form unless the caller does first.
    TaboutForm(TComponent* owner, TformToolkit& toolkit, TshellOpener& shell,
               TproductLinks links = defaultProductLinks());

    // Shows the box with currentVersionNumber in the user's notation and
    // returns when it closes.
    void launchAboutForm(double currentVersionNumber);

    void Label5Click(TObject* sender);
    void Label7Click(TObject* sender);

    TImage* Image1;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label3;
    TLabel* Label5;
    TLabel* versionLabel;
    TButton* Button1;

private:
    TproductLinks links;
    TlinkOpener linkOpener;
};

} // namespace tolvirak
