/*
 * Copies the font file that the build names in TOLVIRAK_TEST_FONT_SOURCE and writes the copy to
 * the given path. In the copy, "DejaVu" becomes "Tolvir" inside the name table only, both as
 * single bytes and as big-endian UTF-16. The table directory is read to find the name table's
 * offset and length, and no replacement reaches outside that range.
 */
#include "tests/support/testFont.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#ifndef TOLVIRAK_TEST_FONT_SOURCE
#error "TOLVIRAK_TEST_FONT_SOURCE must name DejaVu Sans"
#endif

namespace tolvirak::testing {

namespace {

// Reads size bytes starting at at as an unsigned big-endian number; for example, bytes 00 0F give
// 15. bytes.at throws out_of_range when the data is too short.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

void replaceAll(std::string& bytes, std::size_t from, std::size_t to, std::string_view old,
                std::string_view replacement) {
    // A match is replaced only if it ends at or before to. Both strings have the same length, so
    // the bound stays valid and the search resumes just past each replacement.
    for (std::size_t at = bytes.find(old, from); at != std::string::npos && at + old.size() <= to;
         at = bytes.find(old, at + old.size())) {
        bytes.replace(at, old.size(), replacement);
    }
}

} // namespace

void writeTestFont(const std::filesystem::path& path) {
    std::ifstream in(std::filesystem::path(TOLVIRAK_TEST_FONT_SOURCE), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12) throw std::runtime_error("cannot read " TOLVIRAK_TEST_FONT_SOURCE);
    // The table directory: 12 bytes, then 16 per table (tag, checksum, offset, length).
    const std::uint32_t tables = bigEndian(bytes, 4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + 16 * i;
        // Only the first entry tagged name is rewritten; the file is written from inside the loop,
        // which then returns.
        if (bytes.compare(entry, 4, "name") != 0) continue;
        const std::size_t start = bigEndian(bytes, entry + 8, 4);
        const std::size_t end = start + bigEndian(bytes, entry + 12, 4);
        // The same length, so no offset moves; FreeType and GDI do not check sums.
        replaceAll(bytes, start, end, "DejaVu", "Tolvir");
        using namespace std::string_view_literals;
        // The sv suffix keeps the embedded zero bytes, which a plain string literal would cut off
        // at the first one.
        replaceAll(bytes, start, end, "\0D\0e\0j\0a\0V\0u"sv, "\0T\0o\0l\0v\0i\0r"sv);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    throw std::runtime_error("no name table in " TOLVIRAK_TEST_FONT_SOURCE);
}

} // namespace tolvirak::testing
