#pragma once
// The form toolkit of the stand-in Word's runs: nobody sits at the dialogs,
// so each one is reported and closed as soon as it shows.

#include "hosts/wordsim/host/addinLoaderU.h"
#include "platform/forms/formsU.h"
#include "platform/forms/headless/headlessToolkitU.h"

namespace tolvirak {

class TclosingToolkit final : public TformToolkit {
public:
    explicit TclosingToolkit(TaddinEnvironment::TdialogShown shown) : shown(std::move(shown)) {}

    TtextMeasurer& textMeasurer() override { return headless.textMeasurer(); }
    TframeExtent frameExtent(TFormBorderStyle style, TBorderIcons icons) const override {
        return headless.frameExtent(style, icons);
    }
    TscreenSize screenSize() const override { return headless.screenSize(); }
    int comboBoxHeight(const TFont& font, int itemHeight) const override {
        return headless.comboBoxHeight(font, itemHeight);
    }
    // Throws EformError for a dialog that can be closed neither by its
    // close box nor by Escape or Enter.
    void runModal(TForm& form) override;

private:
    TheadlessToolkit headless;
    TaddinEnvironment::TdialogShown shown;
};

} // namespace tolvirak
