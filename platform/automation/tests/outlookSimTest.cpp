/*
 * Drives ToutlookSim the way the add-in drives Outlook: bind, create a mail item, set its HTMLBody
 * and Display it. Each test then checks the starts and shown mails that the sim records. The tests
 * also cover a missing Outlook, refused members, names matched without regard to case, checks on
 * arguments, and objects that outlive the instance that made them.
 */
#include "platform/automation/standin/outlookSimU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

const std::u16string outlookId = u"Outlook.Application";
const std::u16string page = u"<html><body><p dir=\"rtl\">سلام</p></body></html>";

// What the add-in does to hand a page to Outlook.
void showMail(Tautomation& automation, const std::u16string& html) {
    // This takes the running Outlook when there is one, and otherwise starts one.
    const auto outlook = bindAutomationObject(automation, outlookId);
    const auto item = outlook->callMethod(u"CreateItem", {olMailItem});
    const auto mail = std::get<std::shared_ptr<TautomationObject>>(item);
    mail->setProperty(u"HTMLBody", html);
    mail->callMethod(u"Display");
}

TEST(OutlookSim, TheRunningInstanceElseANewOne) {
    struct Tcase {
        ToutlookSimState state;
        int startsBefore;
    };
    // The running case has already started one instance before the first mail and the notRunning
    // case has started none; either way there is exactly one start after the first bind.
    for (const Tcase& c :
         {Tcase{ToutlookSimState::running, 1}, Tcase{ToutlookSimState::notRunning, 0}}) {
        SCOPED_TRACE(c.startsBefore);
        ToutlookSim outlook;
        outlook.setState(c.state);
        EXPECT_EQ(outlook.starts(), c.startsBefore);
        showMail(outlook, page);
        // An empty body is still a mail and is recorded like any other.
        showMail(outlook, u"");
        EXPECT_EQ(outlook.starts(), 1) << "no second Outlook";
        ASSERT_EQ(outlook.shownMails().size(), 2U);
        EXPECT_EQ(outlook.shownMails()[0].htmlBody, page);
        EXPECT_EQ(outlook.shownMails()[0].instance, 1);
        EXPECT_EQ(outlook.shownMails()[1].htmlBody, u"");
    }
}

TEST(OutlookSim, NotInstalled) {
    ToutlookSim outlook;
    outlook.setState(ToutlookSimState::notInstalled);
    try {
        showMail(outlook, page);
        FAIL() << "no error";
    } catch (const EautomationError& error) {
        EXPECT_EQ(error.failure(), TautomationFailure::notInstalled);
        EXPECT_STREQ(error.what(), "\"Outlook.Application\" is not installed");
    }
    EXPECT_EQ(outlook.starts(), 0);
    // The sim knows only Outlook, so any other program identifier fails as well.
    EXPECT_THROW(outlook.newObject(u"Word.Application"), EautomationError) << "another program";
    // A name that UTF-8 cannot hold is still told as not installed.
    try {
        // The lone high surrogate cannot be encoded, yet building the error message does not fail
        // and the name is still quoted.
        outlook.newObject(std::u16string{u'x', char16_t(0xD800)});
        FAIL() << "no error";
    } catch (const EautomationError& error) {
        EXPECT_EQ(error.failure(), TautomationFailure::notInstalled);
        EXPECT_STREQ(error.what(), "\"x\xEF\xBF\xBD\" is not installed");
    }
}

TEST(OutlookSim, RefusedCallsShowNothing) {
    // Each member is tried in a fresh sim; "htmlbody" in lower case also shows that refusal
    // matches member names without regard to case.
    for (const char16_t* member : {u"CreateItem", u"htmlbody", u"Display"}) {
        ToutlookSim outlook;
        outlook.refuseCalls(member);
        try {
            showMail(outlook, page);
            FAIL() << "no error";
        } catch (const EautomationError& error) {
            EXPECT_EQ(error.failure(), TautomationFailure::refused);
        }
        // Whether the refusal comes at CreateItem, at the body or at Display itself, no mail is
        // recorded.
        EXPECT_TRUE(outlook.shownMails().empty());
    }
}

TEST(OutlookSim, MembersByNameAndWhatTheyTake) {
    ToutlookSim outlook;
    // newObject starts an instance even from a lower-case program identifier, and this counts as
    // the first start.
    const auto application = outlook.newObject(u"outlook.application");
    const auto mail = std::get<std::shared_ptr<TautomationObject>>(
        application->callMethod(u"CREATEITEM", {olMailItem}));
    mail->setProperty(u"htmlBody", page);
    EXPECT_EQ(std::get<std::u16string>(mail->getProperty(u"HTMLBody")), page);

    // No argument, a string, another number and two arguments are each refused; only the single
    // olMailItem used above is accepted.
    const std::vector<TautomationValue> badArguments[] = {{}, {u"0"}, {1}, {0, 0}};
    for (const auto& arguments : badArguments) {
        EXPECT_THROW(application->callMethod(u"CreateItem", arguments), EautomationError);
    }
    EXPECT_THROW(mail->setProperty(u"HTMLBody", 5), EautomationError);
    EXPECT_THROW(mail->callMethod(u"Send"), EautomationError);
    EXPECT_THROW(mail->getProperty(u"Subject"), EautomationError);

    // Outlook ends: what it handed out refuses every call, also after a restart.
    outlook.setState(ToutlookSimState::notRunning);
    EXPECT_THROW(mail->callMethod(u"Display"), EautomationError);
    outlook.setState(ToutlookSimState::running);
    // The application object came from the first instance, so the restarted instance does not
    // revive it.
    EXPECT_THROW(application->callMethod(u"CreateItem", {olMailItem}), EautomationError);
    EXPECT_TRUE(outlook.shownMails().empty());
    // There are two starts, one from newObject and one from setState(running); nothing was shown
    // because no Display succeeded.
    EXPECT_EQ(outlook.starts(), 2);
}

} // namespace
} // namespace tolvirak
