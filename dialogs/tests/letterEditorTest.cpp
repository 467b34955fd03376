/*
 * Checks the letter editor dialog in these areas: its designed controls; how the row of letter
 * combo boxes is laid out and laid out again; how picks in the boxes change the word; what OK,
 * cancel and a new conversion record in the engine; and who owns the form. The fixture queues a
 * scripted user on a headless toolkit with a 7 by 15 px measurer. launchLetterEditor then runs the
 * modal loop, where the user's looks, picks, clicks and resizes happen in order. It returns the
 * final word, or an empty string when the dialog is not accepted. The test engine knows ketab and
 * khar and exposes the user correction file as the bytes written.
 */
#include "dialogs/tests/letterEditorProbe.h"
#include "engine/tests/testEngine.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/text/textU.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace tolvirak {
namespace {

using testing::TtestEngine;

// Every character 7 px wide and 15 px high.
class LetterEditorTest : public ::testing::Test {
protected:
    // The user must be queued before launching, because the modal loop consumes it; the context
    // words default to empty.
    std::u16string launch(TscriptedUser user, const std::u16string& word,
                          const std::u16string& latin, const std::u16string& before = u"",
                          const std::u16string& after = u"") {
        toolkit.addModalUser(std::move(user));
        return form->launchLetterEditor(word, latin, before, after, engine.engine());
    }
    // Numbered from 1 like the ComboBox names; at() throws for a slot beyond the boxes that exist.
    TComboBox& box(int number) {
        return *form->letterComboBoxes.at(static_cast<std::size_t>(number - 1));
    }
    int shownBoxes() const {
        int count = 0;
        for (const TComboBox* box : form->letterComboBoxes) {
            count += box->Visible() ? 1 : 0;
        }
        return count;
    }
    // The Left of the first count boxes, in slot order.
    std::vector<int> lefts(int count) {
        std::vector<int> result;
        for (int i = 1; i <= count; ++i) {
            result.push_back(box(i).Left());
        }
        return result;
    }
    std::u16string shownWord() const { return form->farsiWordLabel->Caption(); }
    // The first entries of the shown boxes, in slot order.
    std::vector<std::u16string> shownEntries() const {
        std::vector<std::u16string> result;
        for (const TComboBox* box : form->letterComboBoxes) {
            if (box->Visible()) {
                // Text is the chosen entry; it is empty for a gap box where nothing has been
                // picked.
                result.push_back(box->Text());
            }
        }
        return result;
    }

    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    // Two known conversions, which the convert-anew tests rely on.
    TtestEngine engine{{{u"ketab", u"کتاب"}, {u"khar", u"خر"}}};
    std::unique_ptr<TletterEditorForm> form = std::make_unique<TletterEditorForm>(nullptr, toolkit);
    TletterEditorFormProbe probe{*form};
};

TEST_F(LetterEditorTest, FormHasItsControlsAtTheirPlaces) {
    EXPECT_EQ(form->Caption(), u"ویرایش حروف");
    EXPECT_EQ(form->ClientWidth(), 656);
    EXPECT_EQ(form->ClientHeight(), 214);
    EXPECT_EQ(form->Font().Name, u"Tahoma");
    EXPECT_EQ(form->Font().Size, 8);
    EXPECT_TRUE(form->isResizable());
    EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(form->ActiveControl(), form->okButton);

    const struct {
        const char* name;
        const TControl* parent;
        int left, top, width, height;
    } places[] = {
        {"cancelButton", form.get(), 282, 171, 75, 25},
        {"okButton", form.get(), 404, 171, 75, 25},
        {"latinWordEdit", form.get(), 24, 171, 129, 26},
        {"dropdownPanel", form.get(), 0, 91, 659, 54},
        {"addLetterCheckBox", form.get(), 558, 163, 73, 17},
        {"farsiLabelPanel", form.get(), 151, 10, 386, 75},
        {"Button3", form.get(), 167, 171, 68, 25},
        {"saveConversionCheckBox", form.get(), 527, 186, 104, 17},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        // A missing name gives null, and the ASSERT then stops this case.
        const auto* control = dynamic_cast<const TControl*>(form->FindComponent(p.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Parent(), p.parent);
        EXPECT_EQ(control->Left(), p.left);
        EXPECT_EQ(control->Top(), p.top);
        EXPECT_EQ(control->Width(), p.width);
        EXPECT_EQ(control->Height(), p.height);
    }
    EXPECT_EQ(form->cancelButton->Caption(), u"انصراف");
    EXPECT_TRUE(form->cancelButton->Cancel());
    EXPECT_EQ(form->okButton->Caption(), u"قبول");
    EXPECT_EQ(form->okButton->ModalResult(), mrOk);
    EXPECT_EQ(form->Button3->Caption(), u"تبدیل تازه");
    EXPECT_EQ(form->addLetterCheckBox->Caption(), u"افزودن حرف");
    EXPECT_FALSE(form->addLetterCheckBox->Checked());
    EXPECT_EQ(form->saveConversionCheckBox->Caption(), u"بخاطرسپاری تبدیل");
    EXPECT_TRUE(form->saveConversionCheckBox->Checked());
    EXPECT_TRUE(form->dropdownPanel->Anchors().akRight);
    EXPECT_EQ(form->latinWordEdit->Font().Size, 11);
    EXPECT_EQ(form->farsiWordLabel->Parent(), form->farsiLabelPanel);
    EXPECT_EQ(form->farsiWordLabel->Top(), 18);
    EXPECT_EQ(form->farsiWordLabel->Font().Size, 26);
    EXPECT_EQ(form->farsiContextBeforeLabel->Top(), 27);
    EXPECT_EQ(form->farsiContextAfterLabel->Font().Color, clSilver);

    // The design holds 40 boxes; a longer word gets more, as the test of words longer than forty
    // slots shows.
    ASSERT_EQ(form->letterComboBoxes.size(), 40u);
    for (int i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form->FindComponent("ComboBox" + std::to_string(i)), &box(i));
        EXPECT_EQ(box(i).Parent(), form->dropdownPanel);
        EXPECT_EQ(box(i).Style(), TComboBoxStyle::csDropDownList);
        EXPECT_EQ(box(i).ItemHeight(), 21);
        EXPECT_EQ(box(i).BiDiMode(), TBiDiMode::bdRightToLeft);
    }
}

TEST_F(LetterEditorTest, LayoutPlacesTheBoxesOfTheWorkedExamples) {
    TscriptedUser user;
    user.look([&](TForm&) {
            EXPECT_EQ(shownBoxes(), 4);
            EXPECT_EQ(lefts(4), (std::vector<int>{504, 378, 252, 126}));
            for (int i = 1; i <= 4; ++i) {
                EXPECT_EQ(box(i).Width(), 55);
                EXPECT_EQ(box(i).Font().Size, 14);
                // Each box is centred vertically in the 54 px panel.
                EXPECT_EQ(box(i).Top(), (54 - box(i).Height()) / 2);
            }
        })
        .click("addLetterCheckBox")
        .look([&](TForm&) {
            EXPECT_EQ(shownBoxes(), 9);
            EXPECT_EQ(lefts(9), (std::vector<int>{576, 512, 448, 384, 320, 256, 192, 128, 64}));
            EXPECT_EQ(box(1).Width(), 40);
            EXPECT_EQ(box(1).Font().Size, 8);
        })
        .press(TformKey::escape);
    launch(user, u"کتاب", u"ketab");
}

TEST_F(LetterEditorTest, LayoutStepRoundsHalvesToEven) {
    // Three letters of 55 px: step = (W - 27) / 4; the panel is 3 px wider than the client area.
    TscriptedUser user;
    user.resize(658, 214) // W = 661: 158.5 gives 158
        .look([&](TForm&) {
            EXPECT_EQ(lefts(3), (std::vector<int>{474, 316, 158}));
        })
        .resize(654, 214) // W = 657: 157.5 gives 158
        .look([&](TForm&) {
            EXPECT_EQ(lefts(3), (std::vector<int>{474, 316, 158}));
        })
        .resize(655, 214) // W = 658: 157.75 gives 158
        .look([&](TForm&) {
            EXPECT_EQ(lefts(3), (std::vector<int>{474, 316, 158}));
        })
        .resize(652, 214) // W = 655: 157 exactly
        .look([&](TForm&) {
            EXPECT_EQ(lefts(3), (std::vector<int>{471, 314, 157}));
        })
        .press(TformKey::escape);
    // The three-letter word گives the three-box row of the comment above.
    launch(user, u"کتب", u"");
}

// Eleven letters still fit at 55 px and font 14. Twelve drop to 40 px and font 12, and opening a
// list widens that box to 55 px about the same centre.
TEST_F(LetterEditorTest, BoxSizesAndWideningWhileTheListIsOpen) {
    const std::u16string eleven(11, u'ب');
    const std::u16string twelve(12, u'ب');
    {
        TscriptedUser user;
        user.openList("ComboBox3")
            .look([&](TForm&) {
                EXPECT_EQ(box(3).Width(), 55);
                EXPECT_EQ(box(3).Font().Size, 14);
            })
            .closeList("ComboBox3")
            .look([&](TForm&) { EXPECT_EQ(box(3).Width(), 55); })
            .press(TformKey::escape);
        launch(user, eleven, u"");
    }
    {
        TscriptedUser user;
        int centre = 0;
        user.look([&](TForm&) {
                EXPECT_EQ(box(3).Width(), 40);
                EXPECT_EQ(box(3).Font().Size, 12);
                // 20 is half of the 40 px width.
                centre = box(3).Left() + 20;
            })
            .openList("ComboBox3")
            .look([&](TForm&) {
                EXPECT_EQ(box(3).Width(), 55);
                EXPECT_EQ(box(3).Font().Size, 14);
                // The 55 px box keeps its centre, so its left moves by 20 − 27 = −7 px.
                EXPECT_EQ(box(3).Left(), centre - 27);
            })
            .closeList("ComboBox3")
            .look([&](TForm&) {
                EXPECT_EQ(box(3).Width(), 40);
                // After the list closes, the font is 8, not the 12 it had before the list opened.
                EXPECT_EQ(box(3).Font().Size, 8);
                EXPECT_EQ(box(3).Left() + 20, centre);
            })
            .press(TformKey::escape);
        launch(user, twelve, u"");
    }
}

TEST_F(LetterEditorTest, PickThatLengthensTheWordKeepsTheRowUntilTheNextLayout) {
    // خ at the start place: خ خا خع آ خ ع خو خوا حذف
    TscriptedUser user;
    // Entry 7 is خوا. The word becomes خوار, yet the row keeps two boxes with خوا in the first
    // until the resize lays it out again as four single letters.
    user.pick("ComboBox1", 7)
        .look([&](TForm&) {
            EXPECT_EQ(shownWord(), u"خوار");
            EXPECT_EQ(probe.currentFarsiWord(), u"خوار");
            EXPECT_EQ(shownBoxes(), 2);
            EXPECT_EQ(box(1).Text(), u"خوا");
        })
        .resize(700, 214)
        .look([&](TForm&) {
            EXPECT_EQ(shownBoxes(), 4);
            EXPECT_EQ(shownEntries(), (std::vector<std::u16string>{u"خ", u"و", u"ا", u"ر"}));
        })
        .click("okButton");
    EXPECT_EQ(launch(user, u"خر", u"khar"), u"خوار");
}

TEST_F(LetterEditorTest, GapBoxesOnAndOffKeepTheWord) {
    TscriptedUser user;
    // Entry 1 of ت's list is ط, the first sound-alike.
    user.pick("ComboBox2", 1) // ت becomes ط
        .click("addLetterCheckBox")
        .look([&](TForm&) {
            EXPECT_TRUE(probe.letterAdditionIsActive());
            // With gap boxes, n letters take 2n + 1 slots, with an empty gap before, between and
            // after the letters.
            EXPECT_EQ(shownEntries(), (std::vector<std::u16string>{u"", u"ک", u"", u"ط", u"", u"ا",
                                                                   u"", u"ب", u""}));
            // The gap list has an empty entry 0 followed by the 43 insertable letters by display
            // name: entry k is insertableLetters[k − 1], so 38 is the mark at 37.
            EXPECT_EQ(box(1).Items().Count(), 44);
            EXPECT_EQ(box(1).Items()[1], u"-");
            EXPECT_EQ(box(1).Items()[38], u"همزه");
            EXPECT_EQ(box(1).Items()[43], u"ضمه");
        })
        .click("addLetterCheckBox")
        .look([&](TForm&) {
            // Turning the gap boxes off keeps the ت to ط change made earlier.
            EXPECT_EQ(probe.currentFarsiWord(), u"کطاب");
            EXPECT_EQ(shownEntries(), (std::vector<std::u16string>{u"ک", u"ط", u"ا", u"ب"}));
        })
        .press(TformKey::escape);
    launch(user, u"کتاب", u"ketab");
}

TEST_F(LetterEditorTest, GapBoxesInsertLettersAndMarks) {
    TscriptedUser user;
    // For می, gap boxes 1, 3 and 5 stand before, between and after the two letters; entry 1 is
    // "-", which goes into the word as a virtual space, and entry 39 is the shadda.
    user.click("addLetterCheckBox")
        .pick("ComboBox3", 1)  // "-" after the first letter
        .pick("ComboBox5", 39) // shadda after the second
        .pick("ComboBox1", 2)  // ا before the word
        .pick("ComboBox1", 0)  // and back to nothing
        .look([&](TForm&) { EXPECT_EQ(shownWord(), u"م\u200Cی\u0651"); })
        .click("okButton");
    EXPECT_EQ(launch(user, u"می", u"mi"), u"م\u200Cی\u0651");
}

// OK records the pair in both session lists and the user list, and writes a UTF-8 BOM, then
// latin=farsi and CRLF, to the correction file.
TEST_F(LetterEditorTest, OkRecordsInTheSessionAndInTheUserFile) {
    TscriptedUser user;
    user.pick("ComboBox2", 1).click("okButton");
    EXPECT_EQ(launch(user, u"کتاب", u"ketab"), u"کطاب");
    auto& manager = engine.engine();
    EXPECT_EQ(manager.sessionLatinToFarsiList.Values(u"ketab"), u"کطاب");
    EXPECT_EQ(manager.sessionFarsiToLatinList.Values(u"کطاب"), u"ketab");
    EXPECT_EQ(manager.userLatinToFarsiList.Values(u"ketab"), u"کطاب");
    EXPECT_EQ(engine.userCorrectionFile(), "\xEF\xBB\xBFketab=" + encodeUtf8(u"کطاب") + "\r\n");
}

TEST_F(LetterEditorTest, OkWithoutChangeRecordsTheWordAllTheSame) {
    TscriptedUser user;
    // Enter presses OK because it holds the focus.
    user.press(TformKey::enter); // the focus is on OK
    EXPECT_EQ(launch(user, u"کتاب", u"ketab"), u"کتاب");
    EXPECT_EQ(engine.engine().userLatinToFarsiList.Values(u"ketab"), u"کتاب");
}

// Clearing the remember box still returns the edited word but writes nothing to the session, the
// user list or the file.
TEST_F(LetterEditorTest, OkWithRememberClearedRecordsNothing) {
    TscriptedUser user;
    user.pick("ComboBox2", 1)
        .click("saveConversionCheckBox")
        .look([&](TForm&) { EXPECT_FALSE(probe.saveConversion()); })
        .click("okButton");
    const int sessionLines = engine.engine().sessionLatinToFarsiList.Count();
    EXPECT_EQ(launch(user, u"کتاب", u"ketab"), u"کطاب");
    EXPECT_EQ(engine.engine().sessionLatinToFarsiList.Count(), sessionLines);
    EXPECT_EQ(engine.engine().userLatinToFarsiList.Count(), 0);
    EXPECT_EQ(engine.userCorrectionFile(), "");
}

// Any closing other than OK returns empty, even after a pick.
TEST_F(LetterEditorTest, CancelEscAndTheCloseBoxReturnNothingAndRecordNothing) {
    const struct {
        const char* what;
        TscriptedUser user;
    } cases[] = {
        {"cancel", TscriptedUser().pick("ComboBox2", 1).click("cancelButton")},
        {"Esc", TscriptedUser().pick("ComboBox2", 1).press(TformKey::escape)},
        {"close box", TscriptedUser().pick("ComboBox2", 1).closeWindow()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(launch(c.user, u"کتاب", u"ketab"), u"");
        EXPECT_EQ(engine.engine().sessionLatinToFarsiList.IndexOfName(u"ketab"), -1);
        EXPECT_EQ(engine.engine().userLatinToFarsiList.Count(), 0);
        EXPECT_EQ(engine.userCorrectionFile(), "");
    }
}

TEST_F(LetterEditorTest, EveryLetterDeletedReturnsEmptyAndStillRecordsTheLatinForm) {
    TscriptedUser user;
    // حذف is the last choice: 7 at the start place, 4 at the end place.
    user.pick("ComboBox1", 7).pick("ComboBox2", 4).click("okButton");
    EXPECT_EQ(launch(user, u"مم", u"mam"), u"");
    EXPECT_GE(engine.engine().sessionLatinToFarsiList.IndexOfName(u"mam"), 0);
    EXPECT_EQ(engine.engine().sessionLatinToFarsiList.Values(u"mam"), u"");
    // Even an emptied word is filed under its Latin form, as "mam=".
    EXPECT_EQ(engine.userCorrectionFile(), "\xEF\xBB\xBFmam=\r\n");
}

// A word emptied by the editor leaves no reverse line under the empty word,
// so a later edit of a word without a Latin form files nothing under "mam".
TEST_F(LetterEditorTest, EmptiedWordIsNotFoundByAnotherEditWithoutLatinForm) {
    EXPECT_EQ(launch(TscriptedUser().pick("ComboBox1", 7).pick("ComboBox2", 4).click("okButton"),
                     u"مم", u"mam"),
              u"");
    auto& manager = engine.engine();
    EXPECT_EQ(manager.sessionFarsiToLatinList.IndexOfName(u""), -1);
    EXPECT_EQ(manager.latinFromFarsiWord(u""), u"");

    // A fresh form for the second launch.
    form = std::make_unique<TletterEditorForm>(nullptr, toolkit);
    const auto edited =
        launch(TscriptedUser().pick("ComboBox2", 1).click("okButton"), u"خانه", u"");
    EXPECT_NE(edited, u"خانه");
    EXPECT_EQ(engine.userCorrectionFile(), "\xEF\xBB\xBFmam=\r\n");
    // With no Latin form, the edit is not filed and has no reverse entry.
    EXPECT_EQ(manager.latinFromFarsiWord(edited), u"");
}

TEST_F(LetterEditorTest, AnyChangeTurnsHyphensIntoVirtualSpacesAndDropsBlanks) {
    TscriptedUser user;
    // The six characters of می-ر و give six boxes; entry 1 of the first box adds ا after م. The
    // hyphen becomes a virtual space and the blank is dropped.
    user.look([&](TForm&) { EXPECT_EQ(shownBoxes(), 6); }).pick("ComboBox1", 1).click("okButton");
    EXPECT_EQ(launch(user, u"می-ر و", u""), u"مای\u200Cرو");
}

TEST_F(LetterEditorTest, EmptyWordShowsNoBoxOrOneGapBox) {
    TscriptedUser user;
    // An empty word shows no letter boxes, and only a single gap box once gap boxes are on.
    user.look([&](TForm&) { EXPECT_EQ(shownBoxes(), 0); })
        .click("addLetterCheckBox")
        .look([&](TForm&) { EXPECT_EQ(shownBoxes(), 1); })
        .pick("ComboBox1", 4) // ب
        .click("okButton");
    EXPECT_EQ(launch(user, u"", u"b"), u"ب");
}

TEST_F(LetterEditorTest, WordsLongerThanFortySlotsLoseNoLetter) {
    std::u16string word;
    for (int i = 0; i < 45; ++i) {
        word += i % 2 == 0 ? u'ب' : u'ت';
    }
    {
        TscriptedUser user;
        user.look([&](TForm&) {
                // 45 letters make 45 boxes, beyond the designed 40, with ComboBox45 among them; it
                // is the leftmost box, one step in.
                EXPECT_EQ(shownBoxes(), 45);
                EXPECT_EQ(form->FindComponent("ComboBox45"), &box(45));
                EXPECT_EQ(box(45).Left(), 14); // 639 / 46 = 13.9
            })
            .pick("ComboBox45", 1) // the last letter, ب, becomes با
            .click("okButton");
        EXPECT_EQ(launch(user, word, u""), word + u"ا");
    }
    {
        // With gap boxes 25 letters make 51 slots.
        const std::u16string shorter = word.substr(0, 25);
        TscriptedUser user;
        user.click("addLetterCheckBox")
            .look([&](TForm&) { EXPECT_EQ(shownBoxes(), 51); })
            .pick("ComboBox51", 2) // ا after the last letter
            .click("addLetterCheckBox")
            .look([&](TForm&) { EXPECT_EQ(shownBoxes(), 26); })
            .click("okButton");
        EXPECT_EQ(launch(user, shorter, u""), shorter + u"ا");
        EXPECT_EQ(shownBoxes(), 26);
    }
}

// An empty edit box makes the convert button leave the word, the boxes and the Latin form
// unchanged, so OK still files the word under ketab.
TEST_F(LetterEditorTest, ConvertAnewWithAnEmptyEditBoxDoesNothing) {
    TscriptedUser user;
    user.type("latinWordEdit", u"")
        .click("Button3")
        .look([&](TForm&) {
            EXPECT_EQ(shownWord(), u"کتب");
            EXPECT_EQ(shownBoxes(), 3);
            EXPECT_EQ(probe.currentLatinWord(), u"ketab");
        })
        .click("okButton");
    EXPECT_EQ(launch(user, u"کتب", u"ketab"), u"کتب");
    EXPECT_EQ(engine.engine().userLatinToFarsiList.Values(u"ketab"), u"کتب");
}

// The engine converts ketab to کتاب, refills the row with one box per letter, and OK files the
// result under the new Latin form.
TEST_F(LetterEditorTest, ConvertAnewRefillsTheRowAndRecordsTheNewLatinForm) {
    TscriptedUser user;
    user.type("latinWordEdit", u"ketab")
        .click("Button3")
        .look([&](TForm&) {
            EXPECT_EQ(shownWord(), u"کتاب");
            EXPECT_EQ(shownEntries(), (std::vector<std::u16string>{u"ک", u"ت", u"ا", u"ب"}));
        })
        .click("okButton");
    EXPECT_EQ(launch(user, u"کتب", u""), u"کتاب");
    EXPECT_EQ(engine.engine().userLatinToFarsiList.Values(u"ketab"), u"کتاب");
}

// A letter changed after the conversion is recorded under the converted
// Latin form, for the session both ways and in the correction file.
TEST_F(LetterEditorTest, ConvertAnewThenALetterChangeRecordsTheEditUnderTheNewLatinForm) {
    TscriptedUser user;
    user.type("latinWordEdit", u"ketab")
        .click("Button3")
        .pick("ComboBox2", 1)
        .look([&](TForm&) { EXPECT_EQ(shownWord(), u"کطاب"); })
        .click("okButton");
    EXPECT_EQ(launch(user, u"خر", u"khar"), u"کطاب");
    auto& manager = engine.engine();
    EXPECT_EQ(manager.latinFromFarsiWord(u"کطاب"), u"ketab");
    EXPECT_EQ(manager.farsiFromLatinWord(u"ketab"), u"کطاب");
    EXPECT_EQ(manager.farsiFromLatinWord(u"khar"), u"خر");
    EXPECT_EQ(engine.userCorrectionFile(), "\xEF\xBB\xBFketab=" + encodeUtf8(u"کطاب") + "\r\n");
}

// A Latin form that a line of the correction file cannot hold is converted
// but recorded nowhere.
TEST_F(LetterEditorTest, LatinFormWithEqualsSignIsConvertedButNotRecorded) {
    TscriptedUser user;
    user.type("latinWordEdit", u"man=x").click("Button3").click("okButton");
    // The = sign separates the name from the value in a line, so man=x is converted but filed
    // nowhere.
    EXPECT_EQ(launch(user, u"کتب", u""), u"من=کس");
    EXPECT_EQ(engine.engine().userLatinToFarsiList.Count(), 0);
    EXPECT_EQ(engine.engine().sessionLatinToFarsiList.IndexOfName(u"man"), -1);
}

// Typing alone does not replace the Latin form; khar stays in use until the convert button is
// clicked.
TEST_F(LetterEditorTest, TypedLatinFormIsUsedOnlyAfterConvertAnew) {
    TscriptedUser user;
    user.type("latinWordEdit", u"ketab").click("okButton");
    EXPECT_EQ(launch(user, u"خر", u"khar"), u"خر");
    EXPECT_EQ(engine.engine().userLatinToFarsiList.Values(u"khar"), u"خر");
    EXPECT_EQ(engine.engine().userLatinToFarsiList.IndexOfName(u"ketab"), -1);
}

TEST_F(LetterEditorTest, LabelsStandAroundTheWord) {
    TscriptedUser user;
    user.look([&](TForm&) {
            EXPECT_EQ(form->farsiWordLabel->Width(), 21);
            // 3 letters × 7 px = 21; (386 − 21) / 2 = 182.5 is truncated to 182, and the before
            // label starts 20 px past the word's right edge.
            EXPECT_EQ(form->farsiWordLabel->Left(), 182); // (386 - 21) / 2
            EXPECT_EQ(form->farsiContextBeforeLabel->Caption(), u"از");
            EXPECT_EQ(form->farsiContextBeforeLabel->Left(), 182 + 21 + 20);
            EXPECT_EQ(form->farsiContextAfterLabel->Caption(), u"این");
            EXPECT_EQ(form->farsiContextAfterLabel->Left(), 182 - 21 - 20);
        })
        .pick("ComboBox1", 7) // خوا: the word grows by two letters
        .look([&](TForm&) {
            // خوارس has 5 letters: 35 px, and (386 − 35) / 2 = 175.5 gives 175.
            EXPECT_EQ(form->farsiWordLabel->Width(), 35);
            EXPECT_EQ(form->farsiWordLabel->Left(), 175);
            EXPECT_EQ(form->farsiContextBeforeLabel->Left(), 175 + 35 + 20);
            EXPECT_EQ(form->farsiContextAfterLabel->Left(), 175 - 21 - 20);
        })
        .press(TformKey::escape);
    launch(user, u"خرس", u"", u"از", u"این");
}

TEST_F(LetterEditorTest, EngineFailureAfterOkPassesOnAndKeepsTheSessionRecord) {
    // replaceFails makes writing the correction file fail.
    engine.fileSystem().failure = testing::TtestFileSystem::Tfailure::replaceFails;
    TscriptedUser user;
    user.pick("ComboBox2", 1).click("okButton");
    // The file error leaves launch, with the form already hidden and the session record already
    // made.
    EXPECT_THROW(launch(user, u"کتاب", u"ketab"), EfileError);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(engine.engine().sessionLatinToFarsiList.Values(u"ketab"), u"کطاب");
}

// An owned form registers with its owner, removes itself when deleted first, and otherwise is
// freed along with the owner at the end of scope.
TEST(LetterEditorOwnership, OwnerFreesTheForm) {
    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    TComponent module(nullptr);
    auto* form = new TletterEditorForm(&module, toolkit);
    EXPECT_EQ(module.ComponentCount(), 1);
    EXPECT_EQ(module.Components(0), form);
    delete form; // the caller frees it first: the owner lets go
    EXPECT_EQ(module.ComponentCount(), 0);
    new TletterEditorForm(&module, toolkit); // freed with the module
}

} // namespace
} // namespace tolvirak
