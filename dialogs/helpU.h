#pragma once
// The help window: the help page of the library folder in a web-browser view.

#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"

#include <string>

namespace tolvirak {

class ThelpForm : public TForm {
public:
    // Builds the form with its controls. owner frees it unless the caller
    // does first.
    ThelpForm(TComponent* owner, TformToolkit& toolkit);

    // Shows "help\help.html" (with the platform's separator) under
    // dllDirectory, the library folder with its trailing separator, and
    // returns when the window closes. A missing page is not an error: the
    // view shows its own page for it.
    void launchHelpDialog(const std::u16string& dllDirectory);

    // The page's place under the library folder.
    static std::u16string helpPagePath();

    TWebBrowser* helpWebBrowser;
    TButton* returnButton;

    static constexpr int browserHeightWhenShown = 465;
};

} // namespace tolvirak
