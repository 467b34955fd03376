#pragma once
// The files the stand-in Word writes for SaveAs.

#include "hosts/wordsim/simStory.h"

#include <string>
#include <string_view>

namespace tolvirak::wordsim {

// True for the values of Word's save-format list.
bool isKnownSaveFormat(int saveFormat);
// True for wdFormatHTML and wdFormatFilteredHTML.
bool isHtmlSaveFormat(int saveFormat);

// The story as a text file: every paragraph mark and line break as CR LF;
// UTF-16 little-endian with a byte-order mark for wdFormatUnicodeText, the
// ANSI code page without a mark for the other text formats (EcodePageError
// for a character it lacks), UTF-8 for the formats that the stand-in writes
// as text in place of their own.
std::string plainTextFile(std::u16string_view storyText, int saveFormat, int ansiCodePage);

// The encodings in which Word writes an HTML page.
enum class ThtmlEncoding {
    utf8WithByteOrderMark,
    utf16LittleEndian, // with its byte-order mark
    ansiCodePage,      // without a mark; characters it lacks as "&#1740;"
};

// The story as an HTML page with a meta charset: a paragraph element per
// paragraph (dir="rtl" for a right-to-left one) holding spans of equal font,
// size and run direction.
std::string htmlFile(const TsimStory& story, std::u16string_view title, ThtmlEncoding encoding,
                     int ansiCodePage);

} // namespace tolvirak::wordsim
