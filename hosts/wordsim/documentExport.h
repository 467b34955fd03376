#pragma once
// The files the stand-in Word writes for SaveAs.

#include "simStory.h"

#include <string>
#include <string_view>

namespace tolvirak::wordsim {

// True for the values of Word's save-format list.
bool isKnownSaveFormat(int saveFormat);
// True for wdFormatHTML and wdFormatFilteredHTML.
bool isHtmlSaveFormat(int saveFormat);

// The story as a text file: every paragraph mark and line break as CR LF;
// UTF-16 little-endian with a byte-order mark for wdFormatUnicodeText, UTF-8
// otherwise.
std::string plainTextFile(std::u16string_view storyText, int saveFormat);

// The story as an HTML page in UTF-8 with a meta charset: a paragraph element
// per paragraph (dir="rtl" for a right-to-left one) holding spans of equal
// font, size and run direction.
std::string htmlFile(const TsimStory& story, std::u16string_view title, bool byteOrderMark);

} // namespace tolvirak::wordsim
