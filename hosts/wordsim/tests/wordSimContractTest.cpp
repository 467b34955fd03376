/*
 * Runs the shared TwordModelContract suite against TwordSim through a factory whose hooks reach
 * past the TWordApplication interface into the simulator's active document. newWord lists the
 * platform's font families and opens one document, so the contract starts with an active document.
 */
#include "hosts/wordsim/wordSim.h"
#include "platform/system/systemServicesU.h"
#include "word/tests/wordModelContract.h"

namespace tolvirak::testing {
namespace {

class TwordSimFactory : public TwordModelFactory {
public:
    std::string name() const override { return "stand-in Word"; }

    std::shared_ptr<TWordApplication> newWord() override {
        auto word = std::make_shared<TwordSim>();
        word->listFontFamiliesOf(&platformSystemServices());
        word->newDocument();
        return word;
    }

    void setFontSize(TWordApplication& word, int start, int end, float points) override {
        // The reference cast throws std::bad_cast for an application that is not a TwordSim.
        dynamic_cast<TwordSim&>(word).activeDocument().setSize(start, end, points);
    }

    void selectInNewStory(TWordApplication& word, int storyType, const std::u16string& text,
                          int caret) override {
        auto& document = dynamic_cast<TwordSim&>(word).activeDocument();
        document.selectInStory(document.addStory(text, storyType), caret, caret);
    }
};

INSTANTIATE_TEST_SUITE_P(wordsim, TwordModelContract,
                         ::testing::Values(std::make_shared<TwordSimFactory>()));

} // namespace
} // namespace tolvirak::testing
