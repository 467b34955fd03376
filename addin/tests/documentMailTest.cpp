/*
 * Tests the controller's mailing of the active Word document. sendDocumentContentAsEmail exports
 * the document as HTML into a folder of its own under the system's temporary folder, saves the
 * document back under its own name and format, reads the file and hands it to an Outlook mail as
 * its HTML body. A never-saved document goes through a copy that is closed afterwards. The checks
 * cover Outlook's states, the SaveAs arguments, the body across encodings and line ends, and what
 * stays on disk after each kind of failure. They also cover a shared temporary folder on POSIX
 * systems and the attachment path through Word's own mail.
 */
#include "addin/tests/controllerFixture.h"
#include "platform/locale/codePageU.h"
#include "platform/text/textU.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace tolvirak {
namespace {

using testing::ControllerFixture;
using testing::TtemporaryFolder;
namespace fs = std::filesystem;

// سلام کتاب: letters that code page 1256 holds.
const std::u16string persian = u"سلام کتاب";

// Every entry below folder, links not followed, as paths relative to it.
std::vector<fs::path> entriesBelow(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path().lexically_relative(folder));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// True when a u'\r' or u'\n' stands outside a CRLF pair: u"a\r\nb" gives false, while u"a\nb" and
// u"a\rb" give true.
bool hasLoneLineEnd(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crLf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (crLf) {
            // Steps over the pair's u'\n' so it is not taken as a lone line end.
            ++i;
        } else if (text[i] == u'\r' || text[i] == u'\n') {
            return true;
        }
    }
    return false;
}

bool contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

class DocumentMail : public ControllerFixture {
protected:
    TtemporaryFolder documents;

    // Every test runs with Word connected to the controller.
    DocumentMail() { connect(); }

    // A document stored in the documents folder; the file holds stored.
    TwordSimDocument& savedDocument(const std::string& name, int format, std::u16string_view text) {
        // The file first holds stored, so a later read shows whether sending wrote the document's
        // current text there.
        const fs::path path = documents.write(name, "stored");
        return word->newDocument(text, path.u16string(), format);
    }

    void expectTemporaryFolderEmpty() {
        // Run after each send: the export's folder and file must be gone from system.temporary.
        EXPECT_EQ(entriesBelow(system.temporary), std::vector<fs::path>{});
    }
};

TEST_F(DocumentMail, OutlookRunningNotRunningOrMissing) {
    struct Tcase {
        ToutlookSimState state;
        int startsAfter;
    };
    for (const Tcase& test :
         {Tcase{ToutlookSimState::running, 1}, Tcase{ToutlookSimState::notRunning, 1},
          Tcase{ToutlookSimState::notInstalled, 0}}) {
        SCOPED_TRACE(static_cast<int>(test.state));
        // A fresh Outlook per case resets the shown mails and the start count.
        ToutlookSim fresh;
        outlook = fresh;
        outlook.setState(test.state);
        newDocument(persian);
        word->clearCallLog();
        if (test.state == ToutlookSimState::notInstalled) {
            // When Outlook is missing the failure comes before any Word call.
            EXPECT_THROW(controller->sendDocumentContentAsEmail(), EautomationError);
            EXPECT_TRUE(word->callLog().empty()) << "the document is not touched";
            EXPECT_TRUE(outlook.shownMails().empty());
        } else {
            controller->sendDocumentContentAsEmail();
            ASSERT_EQ(outlook.shownMails().size(), 1u);
            EXPECT_EQ(outlook.shownMails()[0].instance, 1);
            EXPECT_TRUE(contains(outlook.shownMails()[0].htmlBody, persian));
        }
        EXPECT_EQ(outlook.starts(), test.startsAfter);
        expectTemporaryFolderEmpty();
    }
}

TEST_F(DocumentMail, SavedDocumentKeepsItsNameAndFormatAndGetsItsChangesWritten) {
    auto& document = savedDocument("letter.rtf", wdFormatRTF, u"old text");
    // Range 0–8 is the whole of old text, so the document now differs from its file.
    document.Range(0, 8)->setText(persian); // not saved yet
    controller->sendDocumentContentAsEmail();

    const fs::path own = documents.path() / "letter.rtf";
    EXPECT_EQ(document.FullName(), own.u16string());
    EXPECT_EQ(document.SaveFormat(), wdFormatRTF);
    // The save back under the document's own name also wrote the unsaved change, in the form
    // TwordSim writes files.
    EXPECT_EQ(documents.read("letter.rtf"), encodeUtf8(persian + u"\r\n"));
    ASSERT_EQ(document.saveAsCalls().size(), 2u);
    const auto& toHtml = document.saveAsCalls()[0];
    const fs::path html(*toHtml.FileName);
    EXPECT_EQ(html.filename(), "tolvirak_temp.html");
    // The HTML goes one folder below system.temporary, into the export's own folder, not into
    // system.temporary itself.
    EXPECT_EQ(html.parent_path().parent_path(), system.temporary);
    EXPECT_EQ(toHtml.FileFormat, wdFormatHTML);
    const auto& back = document.saveAsCalls()[1];
    EXPECT_EQ(back.FileName, own.u16string());
    EXPECT_EQ(back.FileFormat, wdFormatRTF);
    // Both SaveAs calls pass the same options: no password, no recent-files entry, no embedding.
    for (const TwordSaveAsCall& call : document.saveAsCalls()) {
        EXPECT_EQ(call.LockComments, false);
        EXPECT_EQ(call.Password, std::nullopt);
        EXPECT_EQ(call.AddToRecentFiles, false);
        EXPECT_EQ(call.WritePassword, std::nullopt);
        EXPECT_EQ(call.ReadOnlyRecommended, false);
        EXPECT_EQ(call.EmbedTrueTypeFonts, false);
        EXPECT_EQ(call.SaveNativePictureFormat, false);
        EXPECT_EQ(call.SaveFormsData, false);
        EXPECT_EQ(call.SaveAsAOCELetter, false);
    }
    expectTemporaryFolderEmpty();
}

TEST_F(DocumentMail, NeverSavedDocumentStaysAsItWasAndItsFormattingIsMailed) {
    auto& document = newDocument(u"salam\r" + persian);
    // Offsets 6–15 cover persian after u"salam\r"; its font, run direction and paragraph direction
    // must reach the HTML.
    document.setFont(6, 15, u"Tahoma", 14);
    document.setRightToLeftRun(6, 15, true);
    document.setParagraphRightToLeft(6, true);
    controller->sendDocumentContentAsEmail();

    EXPECT_EQ(document.FullName(), u"Document1");
    EXPECT_EQ(document.text(), u"salam\r" + persian + u"\r");
    // The original got no SaveAs, because the export ran on a copy.
    EXPECT_TRUE(document.saveAsCalls().empty());
    EXPECT_EQ(word->documentCount(), 1) << "the copy is closed";
    EXPECT_EQ(&word->activeDocument(), &document);
    // A later save asks for a name instead of going to the temporary folder.
    EXPECT_THROW(document.SaveAs(wordOmitted, wordOmitted, wordOmitted, wordOmitted, wordOmitted,
                                 wordOmitted, wordOmitted, wordOmitted, wordOmitted, wordOmitted,
                                 wordOmitted),
                 EwordCallRefused);

    ASSERT_EQ(outlook.shownMails().size(), 1u);
    const std::u16string& body = outlook.shownMails()[0].htmlBody;
    // The left-to-right paragraph keeps Word's default Calibri 11 pt; the right-to-left one
    // carries dir and the Tahoma 14 pt set above.
    EXPECT_TRUE(contains(body, u"<p><span style=\"font-family:Calibri;font-size:11pt\">salam"))
        << encodeUtf8(body);
    EXPECT_TRUE(contains(body, u"<p dir=\"rtl\"><span dir=\"rtl\" "
                               u"style=\"font-family:Tahoma;font-size:14pt\">" +
                                   persian + u"</span></p>\r\n</body>"))
        << encodeUtf8(body);
    expectTemporaryFolderEmpty();
}

TEST_F(DocumentMail, EveryEncodingGivesTheSameTextInLinesEndedByCrLf) {
    word->setAnsiCodePage(1256); // the controller reads 1256 too, whatever the system's
    // A bare line feed as it stands in the file, too.
    newDocument(u"salam\r" + persian + u"\nketab");
    struct Tcase {
        wordsim::ThtmlEncoding encoding;
        std::u16string charset;
    };
    std::optional<std::u16string> firstBody;
    // The three encodings Word may use for HTML, each with the charset name it writes; decoding
    // must give one and the same body.
    for (const Tcase& test : {Tcase{wordsim::ThtmlEncoding::utf8WithByteOrderMark, u"utf-8"},
                              Tcase{wordsim::ThtmlEncoding::utf16LittleEndian, u"unicode"},
                              Tcase{wordsim::ThtmlEncoding::ansiCodePage, u"windows-1256"}}) {
        SCOPED_TRACE(encodeUtf8(test.charset));
        word->setHtmlEncoding(test.encoding);
        const std::u16string html = controller->getDocumentContentAsHtml();
        EXPECT_TRUE(contains(html, u"charset=" + test.charset + u"\""));
        // getDocumentContentAsHtml returns decoded text, so no encoding may leave its byte-order
        // mark behind.
        EXPECT_TRUE(html.starts_with(u"<html>\r\n")) << "no byte-order mark";
        EXPECT_TRUE(html.ends_with(u"</html>\r\n"));
        EXPECT_FALSE(hasLoneLineEnd(html));
        // Only the body is compared across encodings, since the head names a different charset
        // each time.
        const std::u16string body = html.substr(html.find(u"<body>"));
        // The bare u"\n" in the document comes out as CRLF.
        EXPECT_TRUE(contains(body, persian + u"\r\nketab"));
        if (!firstBody) firstBody = body;
        EXPECT_EQ(body, *firstBody);
        expectTemporaryFolderEmpty();
    }
}

TEST_F(DocumentMail, DisplayRefusedIsIgnoredHtmlBodyRefusedIsNot) {
    savedDocument("letter.docx", wdFormatXMLDocument, persian);
    // With Display refused, the send neither throws nor shows a mail, and it leaves no files.
    outlook.refuseCalls(u"Display");
    controller->sendDocumentContentAsEmail();
    EXPECT_TRUE(outlook.shownMails().empty());
    expectTemporaryFolderEmpty();

    outlook.refuseCalls(u"HTMLBody");
    EXPECT_THROW(controller->sendDocumentContentAsEmail(), EautomationError);
    // Each send makes two SaveAs calls, the export and the save back, so 4 shows the second send
    // got past both before the HTMLBody refusal.
    EXPECT_EQ(document().saveAsCalls().size(), 4u) << "the document was exported before";
    expectTemporaryFolderEmpty();
}

TEST_F(DocumentMail, FailuresBeforeAnythingIsWrittenLeaveNoFolder) {
    // A never-saved document goes through a copy, which is closed again.
    auto& unsaved = newDocument(persian);
    // The SaveAs on the copy fails before any file exists.
    word->refuseCalls("Document.SaveAs");
    EXPECT_THROW(controller->sendDocumentContentAsEmail(), EwordCallRefused);
    // The copy was closed after the failure and the original keeps its name.
    EXPECT_EQ(word->documentCount(), 1);
    EXPECT_EQ(unsaved.FullName(), u"Document1");
    expectTemporaryFolderEmpty();

    word->acceptAllCalls();
    // A refused setFormattedText fails the send the same way: the copy is closed and nothing is
    // written.
    word->refuseCalls("Range.setFormattedText");
    EXPECT_THROW(controller->sendDocumentContentAsEmail(), EwordCallRefused);
    EXPECT_EQ(word->documentCount(), 1);
    expectTemporaryFolderEmpty();
    EXPECT_TRUE(outlook.shownMails().empty());
}

// The file stays where the export stopped after writing it: it cannot be
// read, or the document could not be put back under its name and stays
// linked to it. Its folder stays with it, open to this user only.
TEST_F(DocumentMail, FailuresAfterTheFileIsWrittenKeepItInItsPrivateFolder) {
    for (const bool readFails : {true, false}) {
        SCOPED_TRACE(readFails ? "read fails" : "second SaveAs refused");
        TtemporaryFolder own;
        // Each pass gets its own temporary folder so the leftovers can be counted.
        system.temporary = own.path();
        auto& document = savedDocument("letter.doc", wdFormatDocument, persian);
        if (readFails) {
            // The read fails after both SaveAs calls, so the document is already back under its
            // name. The refused second SaveAs leaves the document linked to the exported file, as
            // checked below.
            files.failure = testing::TtestFileSystem::Tfailure::readFails;
        } else {
            word->refuseCalls("Document.SaveAs", 1);
        }
        if (readFails) {
            EXPECT_THROW(controller->sendDocumentContentAsEmail(), EfileError);
        } else {
            EXPECT_THROW(controller->sendDocumentContentAsEmail(), EwordCallRefused);
        }
        files.failure = testing::TtestFileSystem::Tfailure::none;
        word->acceptAllCalls();

        const auto entries = entriesBelow(own.path());
        // One private folder whose name starts with tolvirak-, and the exported file inside it.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_TRUE(entries[0].u16string().starts_with(u"tolvirak-"));
        EXPECT_EQ(entries[1], entries[0] / "tolvirak_temp.html");
#ifndef _WIN32
        EXPECT_EQ(fs::status(own.path() / entries[0]).permissions(), fs::perms::owner_all);
#endif
        const fs::path file = own.path() / entries[1];
        // The kept file holds the document's text.
        EXPECT_TRUE(contains(decodeTextWithByteOrderMark(own.read(entries[1]), 1256), persian));
        EXPECT_EQ(document.FullName(),
                  readFails ? (documents.path() / "letter.doc").u16string() : file.u16string());
        EXPECT_TRUE(outlook.shownMails().empty());
    }
}

#ifndef _WIN32
// A temporary folder that every user may write to, as /tmp: another user's
// file and a link planted under the export's name stay untouched.
TEST_F(DocumentMail, SharedTemporaryFolderIsNeitherReadNorChanged) {
    const fs::path shared = system.temporary / "shared";
    fs::create_directory(shared);
    // World-writable with the sticky bit, as /tmp is.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    TtemporaryFolder elsewhere;
    const fs::path victim = elsewhere.write("victim.html", "someone else's");
    // A link under the export's file name points at a file in another folder; writing through it
    // would change victim.html.
    fs::create_symlink(victim, shared / "tolvirak_temp.html");
    std::ofstream(shared / "other.txt") << "another user's";
    system.temporary = shared;

    savedDocument("letter.doc", wdFormatDocument, persian);
    controller->sendDocumentContentAsEmail();

    ASSERT_EQ(outlook.shownMails().size(), 1u);
    EXPECT_TRUE(contains(outlook.shownMails()[0].htmlBody, persian));
    // The export's own folder is gone, and the shared folder holds only what was there before.
    EXPECT_EQ(entriesBelow(shared), (std::vector<fs::path>{"other.txt", "tolvirak_temp.html"}));
    EXPECT_EQ(fs::read_symlink(shared / "tolvirak_temp.html"), victim);
    EXPECT_EQ(elsewhere.read("victim.html"), "someone else's");
    // No file was added beside victim.html.
    EXPECT_EQ(elsewhere.listing(), "victim.html");
    std::ifstream other(shared / "other.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "another user's");
}
#endif

TEST_F(DocumentMail, TemporaryDirectoryEndsInOneSeparatorWhateverItsLength) {
    const std::u16string separator(1, fs::path::preferred_separator);
    // deep adds three 120-character names, more than 360 characters below temporary.path().
    const fs::path deep =
        temporary.path() / std::string(120, 'a') / std::string(120, 'b') / std::string(120, 'c');
    // Each folder is given with and without a trailing separator; both forms give the folder plus
    // exactly one separator.
    for (const fs::path& folder : {temporary.path(), deep}) {
        system.temporary = folder;
        EXPECT_EQ(controller->getTempDirectory(), folder.u16string() + separator);
        system.temporary = folder.u16string() + separator;
        EXPECT_EQ(controller->getTempDirectory(), folder.u16string() + separator);
    }
}

TEST_F(DocumentMail, AttachmentGoesThroughWordsSendMail) {
    auto& document = savedDocument("letter.doc", wdFormatDocument, persian);
    // The attachment path mails through Word itself: the document is neither exported nor saved,
    // and Outlook is not used.
    controller->sendDocumentAsAttachment();
    ASSERT_EQ(word->sentMails().size(), 1u);
    EXPECT_EQ(word->sentMails()[0].fullName, document.FullName());
    // sentMails records the document's name and text as Word sent them.
    EXPECT_EQ(word->sentMails()[0].text, persian + u"\r");
    EXPECT_TRUE(document.saveAsCalls().empty());
    EXPECT_TRUE(outlook.shownMails().empty());
}

} // namespace
} // namespace tolvirak
