// The letter editor with the text measured as the platform draws it.

#include "dialogs/letterEditorU.h"
#include "engine/tests/testEngine.h"
#include "platform/forms/headless/headlessToolkitU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

TEST(LetterEditorMeasured, WordStandsCentredWithItsContextBesideIt) {
    // No measurer is passed here, so the widths come from the platform's own text measuring and
    // the checks compare positions rather than fixed pixel counts.
    TheadlessToolkit toolkit;
    testing::TtestEngine engine;
    TletterEditorForm form(nullptr, toolkit);
    int wordWidth = 0;
    TscriptedUser user;
    user.look([&](TForm&) {
            const TLabel& word = *form.farsiWordLabel;
            wordWidth = word.Width();
            EXPECT_GT(word.Width(), 0);
            // The word is centred in the panel, and each context label stands 20 px away from it
            // on its own side.
            EXPECT_EQ(word.Left(), (form.farsiLabelPanel->Width() - word.Width()) / 2);
            EXPECT_EQ(form.farsiContextBeforeLabel->Left(), word.Left() + word.Width() + 20);
            EXPECT_EQ(form.farsiContextAfterLabel->Left() + form.farsiContextAfterLabel->Width(),
                      word.Left() - 20);
        })
        .pick("ComboBox4", 8) // ه becomes هو: the word widens
        .look([&](TForm&) { EXPECT_GT(form.farsiWordLabel->Width(), wordWidth); })
        .press(TformKey::escape);
    toolkit.addModalUser(user);
    // The user is queued before launch, and it ends the dialog with Esc.
    form.launchLetterEditor(u"کلمه", u"kalameh", u"این", u"را", engine.engine());
}

} // namespace
} // namespace tolvirak
