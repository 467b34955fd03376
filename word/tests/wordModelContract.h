#pragma once
// What every implementation of the Word object model must do: one suite,
// instantiated once per implementation with a factory, e.g.
//   INSTANTIATE_TEST_SUITE_P(wordsim, TwordModelContract,
//                            ::testing::Values(std::make_shared<TmyFactory>()));

#include "word/wordModel.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace tolvirak::testing {

class TwordModelFactory {
public:
    virtual ~TwordModelFactory() = default;
    // The implementation's name, for test output.
    virtual std::string name() const = 0;
    // A Word with one new, empty document in an open window, the insertion
    // point at its start.
    virtual std::shared_ptr<TWordApplication> newWord() = 0;
    // Gives characters of the main text a size (the interface only reads it).
    virtual void setFontSize(TWordApplication& word, int start, int end, float points) = 0;
    // Adds a story of a WdStoryType holding text to the active document and
    // puts the insertion point there at caret, as the user's click does.
    virtual void selectInNewStory(TWordApplication& word, int storyType, const std::u16string& text,
                                  int caret) = 0;
};

inline void PrintTo(const std::shared_ptr<TwordModelFactory>& factory, std::ostream* out) {
    *out << factory->name();
}

class TwordModelContract : public ::testing::TestWithParam<std::shared_ptr<TwordModelFactory>> {
protected:
    void SetUp() override;

    std::shared_ptr<TWordDocument> document() { return word->ActiveDocument(); }
    std::shared_ptr<TWordSelection> selection() { return word->Selection(); }
    std::shared_ptr<TWordRange> range(int start, int end) { return document()->Range(start, end); }
    // Starts the main text with text.
    void write(const std::u16string& text) { range(0, 0)->setText(text); }
    // The whole main text, its final paragraph mark included.
    std::u16string storyText();
    int storyLength() { return static_cast<int>(storyText().size()); }

    std::shared_ptr<TWordApplication> word;
};

} // namespace tolvirak::testing
