/*
 * Saves and opens files through TwordSimDocument::SaveAs and TwordSim::openTextFile in a temporary
 * folder and compares the bytes written. The ANSI code page, the HTML encoding setting and the
 * format argument together decide the encoding. A save that succeeds sets the document's FullName
 * and SaveFormat, while a refused one leaves them, and the folder, as they were. SaveAs records
 * each call's arguments, and an omitted name or format falls back to the document's own.
 */
#include "hosts/wordsim/wordSim.h"
#include "platform/files/fileSystemU.h"
#include "platform/locale/codePageU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;

class TsaveAsTest : public ::testing::Test {
protected:
    // Persian whatever the machine's own code page.
    TsaveAsTest() { word.setAnsiCodePage(1256); }

    // The eleven arguments as the add-in passes them around an export.
    void saveAs(TWordDocument& target, const std::optional<std::u16string>& name,
                std::optional<int> format) {
        // Only the name and format vary; the other nine arguments are fixed false or omitted
        // values, which saveAsCalls records as given.
        target.SaveAs(name, format, false, wordOmitted, false, wordOmitted, false, false, false,
                      false, false);
    }

    std::u16string pathOf(const char* name) const { return (folder.path() / name).u16string(); }

    TtemporaryFolder folder;
    TwordSim word;
    // Declared after word so it binds to a built simulator; its two paragraphs, one Latin and one
    // Persian, each end in a mark that plain text writes as CR LF.
    TwordSimDocument& document = word.newDocument(u"salam\rسلام");
};

TEST_F(TsaveAsTest, PlainTextFormatsWriteTheText) {
    const std::string utf8Text = "salam\r\n\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n";
    const std::string ansiText = "salam\r\n\xD3\xE1\xC7\xE3\r\n";
    struct Tcase {
        int format;
        std::string bytes;
    };
    // The Unicode case gives its length because the bytes hold NULs: 2 for the byte order mark
    // plus 2 for each of 13 UTF-16 units (salam, CR LF, the four Persian letters, CR LF) makes 28.
    const Tcase cases[] = {
        {wdFormatText, ansiText},
        {wdFormatDOSTextLineBreaks, ansiText},
        {wdFormatDocument, utf8Text},
        {wdFormatUnicodeText, std::string("\xFF\xFEs\0a\0l\0a\0m\0\r\0\n\0\x33\x06\x44\x06\x27\x06"
                                          "\x45\x06\r\0\n\0",
                                          28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const std::u16string path = pathOf("saved.txt");
        // The same path is overwritten in each case, and each save's format becomes the document's
        // SaveFormat.
        saveAs(document, path, c.format);
        EXPECT_EQ(folder.read("saved.txt"), c.bytes);
        EXPECT_EQ(document.FullName(), path);
        EXPECT_EQ(document.SaveFormat(), c.format);
    }
}

TEST_F(TsaveAsTest, HtmlExportMarksRightToLeftParagraphs) {
    // Inserting 6 characters shifts the Persian paragraph to 12-15 with its mark at 16; the mark
    // inserted at 16 adds the empty paragraph checked at the end.
    document.Range(0, 0)->setText(u"<b> & ");
    document.setParagraphRightToLeft(12, true);
    document.setRightToLeftRun(12, 16, true);
    document.Range(16, 16)->setText(u"\r");
    saveAs(document, pathOf("page.html"), wdFormatHTML);

    const std::string html = folder.read("page.html");
    EXPECT_EQ(html.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(html.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
              std::string::npos);
    // Markup characters in the text are escaped, and each run's span carries the default font and
    // size.
    EXPECT_NE(html.find("<p><span style=\"font-family:Calibri;font-size:11pt\">&lt;b&gt; &amp; "
                        "salam</span></p>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<p dir=\"rtl\"><span dir=\"rtl\" style=\"font-family:Calibri;font-size:"
                        "11pt\">\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85</span></p>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("&nbsp;</p>"), std::string::npos) << "an empty paragraph";
    EXPECT_EQ(document.SaveFormat(), wdFormatHTML);
}

TEST_F(TsaveAsTest, HtmlInEachEncodingOfWord) {
    // The Persian yeh, which code page 1256 lacks, and its Arabic yeh.
    document.Range(6, 6)->setText(u"یي ");
    const std::u16string persian = u"یي سلام";
    struct Tcase {
        wordsim::ThtmlEncoding encoding;
        std::string start;
        std::u16string charset;
        std::u16string text;
    };
    // Only the ANSI case has no byte order mark; the character the code page lacks is written as a
    // numeric character reference, while the one it has is encoded directly.
    const Tcase cases[] = {
        {wordsim::ThtmlEncoding::utf8WithByteOrderMark, "\xEF\xBB\xBF<", u"utf-8", persian},
        {wordsim::ThtmlEncoding::utf16LittleEndian, std::string("\xFF\xFE<\0", 4), u"unicode",
         persian},
        {wordsim::ThtmlEncoding::ansiCodePage, "<html>", u"windows-1256", u"&#1740;ي سلام"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        word.setHtmlEncoding(c.encoding);
        saveAs(document, pathOf("page.html"), wdFormatHTML);
        const std::string bytes = folder.read("page.html");
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
        const std::u16string html = decodeTextWithByteOrderMark(bytes, 1256);
        EXPECT_NE(html.find(u"charset=" + c.charset + u"\">"), std::u16string::npos);
        EXPECT_NE(html.find(u"11pt\">" + c.text + u"</span></p>\r\n</body>"),
                  std::u16string::npos)
            << encodeUtf8(html);
    }
}

TEST_F(TsaveAsTest, TextFormatRefusesCharactersTheCodePageLacks) {
    // A first successful save gives a name and a file that the refused save must leave untouched.
    saveAs(document, pathOf("kept.txt"), wdFormatText);
    document.Range(0, 0)->setText(u"۱ ");
    // The inserted digit has no byte in the ANSI code page, so a text save is refused and no
    // digit.txt appears.
    EXPECT_THROW(saveAs(document, pathOf("digit.txt"), wdFormatText), EwordCallRefused);
    EXPECT_EQ(folder.listing(), "kept.txt");
    EXPECT_EQ(document.FullName(), pathOf("kept.txt"));
    saveAs(document, pathOf("digit.txt"), wdFormatUnicodeText);
    EXPECT_EQ(folder.read("digit.txt").substr(0, 4), "\xFF\xFE\xF1\x06");
}

TEST_F(TsaveAsTest, ExportAndSaveBackUnderTheFormerName) {
    saveAs(document, pathOf("letter.rtf"), wdFormatRTF);
    document.Range(0, 0)->setText(u"new ");
    const std::u16string formerName = document.FullName();
    const int formerFormat = document.SaveFormat();

    // An export under another name retargets the document, so the next call must pass the former
    // name and format to restore them.
    saveAs(document, pathOf("tolvirak_temp.html"), wdFormatHTML);
    EXPECT_EQ(document.FullName(), pathOf("tolvirak_temp.html"));
    saveAs(document, formerName, formerFormat);
    EXPECT_EQ(document.FullName(), formerName);
    EXPECT_EQ(document.SaveFormat(), wdFormatRTF);
    EXPECT_EQ(folder.read("letter.rtf").substr(0, 9), "new salam") << "unsaved changes written";
    // Three recorded calls: the RTF save, the HTML export and the save back; the omitted password
    // arrives as no value.
    EXPECT_EQ(document.saveAsCalls().size(), 3U);
    const TwordSaveAsCall& call = document.saveAsCalls()[1];
    EXPECT_EQ(call.FileFormat, wdFormatHTML);
    EXPECT_EQ(call.LockComments, false);
    EXPECT_EQ(call.Password, std::nullopt);
    EXPECT_EQ(call.SaveAsAOCELetter, false);
}

TEST_F(TsaveAsTest, OmittedNameAndFormatKeepTheDocumentsOwn) {
    saveAs(document, pathOf("own.txt"), wdFormatUnicodeText);
    document.Range(0, 0)->setText(u"x");
    // With every argument omitted the save goes to own.txt in its Unicode text format, which now
    // begins with the inserted x.
    document.SaveAs(wordOmitted, wordOmitted, wordOmitted, wordOmitted, wordOmitted, wordOmitted,
                    wordOmitted, wordOmitted, wordOmitted, wordOmitted, wordOmitted);
    EXPECT_EQ(folder.read("own.txt").substr(0, 4), std::string("\xFF\xFEx\0", 4));
    EXPECT_EQ(document.SaveFormat(), wdFormatUnicodeText);
}

TEST_F(TsaveAsTest, RefusedSavesChangeNothing) {
    struct Tcase {
        const char* name;
        std::optional<std::u16string> fileName;
        std::optional<int> format;
    };
    // pathOf("") ends at the folder itself, leaving no file name to write.
    const Tcase cases[] = {
        {"never saved and no name", wordOmitted, wdFormatText},
        {"unknown format", pathOf("a.txt"), 25},
        {"missing folder", pathOf("missing/a.txt"), wdFormatText},
        {"no file name", pathOf(""), wdFormatText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(saveAs(document, c.fileName, c.format), EwordCallRefused);
        // A new document keeps the name Document1 and wdFormatDocument until a save succeeds.
        EXPECT_EQ(document.FullName(), u"Document1");
        EXPECT_EQ(document.SaveFormat(), wdFormatDocument);
        EXPECT_EQ(folder.listing(), "");
    }
}

#ifndef _WIN32
TEST_F(TsaveAsTest, SavingThroughASymbolicLinkKeepsTheLink) {
    // The save must write through the link into real.txt rather than replace the link, and the
    // listing shows that no further file is left in the folder.
    const auto real = folder.write("real.txt", "old");
    std::filesystem::create_symlink("real.txt", folder.path() / "link.txt");
    saveAs(document, pathOf("link.txt"), wdFormatUnicodeText);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.txt"));
    EXPECT_EQ(folder.read(real), folder.read("link.txt"));
    EXPECT_NE(folder.read(real), "old");
    EXPECT_EQ(folder.listing(), "link.txt real.txt");
}
#endif

TEST_F(TsaveAsTest, OpensTextFiles) {
    // A UTF-8 byte order mark, then CR LF, LF, a lone CR and CR LF line ends; each becomes one
    // paragraph mark.
    const auto path = folder.write("in.txt", "\xEF\xBB\xBFyek\r\ndo\nse\r\xD8\xB3\r\n");
    auto& opened = word.openTextFile(path);
    EXPECT_EQ(&word.activeDocument(), &opened);
    EXPECT_EQ(opened.text(), u"yek\rdo\rse\rس\r");
    EXPECT_EQ(opened.FullName(), path.u16string());
    EXPECT_EQ(opened.SaveFormat(), wdFormatText);
    saveAs(opened, opened.FullName(), wdFormatText);
    EXPECT_EQ(folder.read("in.txt"), "yek\r\ndo\r\nse\r\n\xD3\r\n") << "in the ANSI code page";

    folder.write("bad.txt", "a\xC3");
    EXPECT_THROW(word.openTextFile(folder.path() / "bad.txt"), std::runtime_error);
    EXPECT_THROW(word.openTextFile(folder.path() / "missing.txt"), EfileError);
    // The fixture's document and in.txt; neither failed open adds a document.
    EXPECT_EQ(word.documentCount(), 2);
}

} // namespace
} // namespace tolvirak
