/*
 * Passes each modal dialog's caption and MessageText label to the callback, then returns as if it
 * were dismissed; it throws EformError when no close box, Escape or Enter can close the dialog.
 */
#include "hosts/wordsim/host/closingToolkitU.h"

#include "platform/forms/controlsU.h"
#include "platform/text/textU.h"

namespace tolvirak {

void TclosingToolkit::runModal(TForm& form) {
    if (shown) {
        const auto* text = dynamic_cast<const TLabel*>(form.FindComponent("MessageText"));
        shown(form.Caption(), text ? text->Caption() : std::u16string());
    }
    if (!form.userCloses() && !form.userPressesKey(TformKey::escape) &&
        !form.userPressesKey(TformKey::enter)) {
        throw EformError("the dialog \"" + encodeUtf8(form.Caption()) + "\" cannot be closed");
    }
}

} // namespace tolvirak
