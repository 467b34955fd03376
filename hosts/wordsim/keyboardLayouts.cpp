/*
 * Builds the US English table and two Persian tables, each mapping a virtual-key code to its plain
 * and shifted text, and turns text into the key strokes that type it. It also keeps the user's
 * list of loaded layouts. Each layout is a function-local static that is built once and handed out
 * by reference, so TuserKeyboardLayouts stores plain pointers to them. The front of the list is
 * the active layout. setLayouts, activate, ActivateKeyboardLayout and LoadKeyboardLayoutW only
 * reorder or grow the list and never empty it, so active() can always read its front.
 */
#include "hosts/wordsim/keyboardLayouts.h"

#include "platform/text/textU.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tolvirak::wordsim {
namespace {

using Tkey = TkeyboardLayout::Tkey;

// This is the range that the second pass of keyStrokesFor searches. addNumericKeypad fills it
// except for 0x6C, which gets no key.
bool isNumericKeypad(int virtualKey) {
    return virtualKey >= 0x60 && virtualKey <= 0x6F;
}

// Keys that give the same text in both layouts: the numeric keypad (with
// Num Lock on).
void addNumericKeypad(std::map<int, Tkey>& keys) {
    for (int digit = 0; digit <= 9; ++digit) {
        const std::u16string text(1, static_cast<char16_t>(u'0' + digit));
        // A keypad digit gives the same text with or without Shift. In the Persian layouts no main
        // key gives an ASCII digit, so "5" is typed with keypad key 0x65.
        keys[0x60 + digit] = {text, text};
    }
    keys[0x6A] = {u"*", u"*"};
    keys[0x6B] = {u"+", u"+"};
    keys[0x6D] = {u"-", u"-"};
    keys[0x6E] = {u".", u"."};
    keys[0x6F] = {u"/", u"/"};
}

// Fills keys from the keys of the main rows, given as the virtual keys in
// order and their plain and shifted texts, one code unit each (a blank in
// shifted meaning none).
void addRow(std::map<int, Tkey>& keys, std::initializer_list<int> virtualKeys,
            std::u16string_view plain, std::u16string_view shifted) {
    // plain and shifted are read by position alongside virtualKeys, so each must have at least one
    // code unit per key.
    size_t i = 0;
    for (int virtualKey : virtualKeys) {
        Tkey key{std::u16string(1, plain[i]), std::u16string(1, shifted[i])};
        // A blank in the shifted text leaves the key typing nothing with Shift, so textOf returns
        // empty text for it.
        if (key.shifted == u" ") key.shifted.clear();
        keys[virtualKey] = std::move(key);
        ++i;
    }
}

// The keys of the main rows by their US positions.
constexpr std::initializer_list<int> digitRow = {0xC0, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                                                 0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB};
constexpr std::initializer_list<int> topRow = {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55,
                                               0x49, 0x4F, 0x50, 0xDB, 0xDD, 0xDC};
constexpr std::initializer_list<int> homeRow = {0x41, 0x53, 0x44, 0x46, 0x47, 0x48,
                                                0x4A, 0x4B, 0x4C, 0xBA, 0xDE};
constexpr std::initializer_list<int> bottomRow = {0x5A, 0x58, 0x43, 0x56, 0x42,
                                                  0x4E, 0x4D, 0xBC, 0xBE, 0xBF};

TkeyboardLayout makeUsEnglish() {
    std::map<int, Tkey> keys;
    addRow(keys, digitRow, u"`1234567890-=", u"~!@#$%^&*()_+");
    addRow(keys, topRow, u"qwertyuiop[]\\", u"QWERTYUIOP{}|");
    addRow(keys, homeRow, u"asdfghjkl;'", u"ASDFGHJKL:\"");
    addRow(keys, bottomRow, u"zxcvbnm,./", u"ZXCVBNM<>?");
    addNumericKeypad(keys);
    return TkeyboardLayout(u"00000409", 0x04090409, std::move(keys));
}

TkeyboardLayout makePersian(std::u16string identifier, TkeyboardLayoutHandle handle) {
    std::map<int, Tkey> keys;
    addRow(keys, digitRow, u"ذ۱۲۳۴۵۶۷۸۹۰-=", u"\u00D7!@#$%^&*)(_+");
    addRow(keys, topRow, u"ضصثقفغعهخحجچپ", u"\u064B\u064C\u064D ،؛][\\}{| ");
    addRow(keys, homeRow, u"شسیبلاتنمکگ", u"\u064E\u064F\u0650\u0651ۀآ\u0640\u00AB\u00BB:\"");
    addRow(keys, bottomRow, u"ظطزرذدئو./", u"ةيژؤإأء<>؟");
    // Shift with the R key types the rial sign as four letters.
    keys[0x52].shifted = u"ريال";
    // The four-letter rial text set above is longer than the one or two code units that
    // keyStrokesFor compares. It therefore comes out only through textOf and is never chosen when
    // typing.
    addNumericKeypad(keys);
    return TkeyboardLayout(std::move(identifier), handle, std::move(keys));
}

} // namespace

TkeyboardLayout::TkeyboardLayout(std::u16string identifier, TkeyboardLayoutHandle handle,
                                 std::map<int, Tkey> keys)
    : layoutIdentifier(std::move(identifier)), layoutHandle(handle), keys(std::move(keys)) {}

// Keys that are not in the map, such as Backspace or the arrows, give empty text.
std::u16string TkeyboardLayout::textOf(int virtualKey, bool shift) const {
    const auto found = keys.find(virtualKey);
    if (found == keys.end()) return {};
    return shift ? found->second.shifted : found->second.plain;
}

std::vector<TkeyStroke> TkeyboardLayout::keyStrokesFor(std::u16string_view text) const {
    std::vector<TkeyStroke> strokes;
    // Each character gives one stroke. For example, "a B" in US English gives {0x41}, {vkSpace}
    // and {0x42 with Shift}.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Space, carriage return and Tab are sent as their own keys before any table lookup. A
        // line feed is looked up like any other character, and no table gives it.
        if (unit == u' ') {
            strokes.push_back({vkSpace});
            continue;
        }
        if (unit == u'\r') {
            strokes.push_back({vkReturn});
            continue;
        }
        if (unit == u'\t') {
            strokes.push_back({vkTab});
            continue;
        }
        // A character outside the basic plane is one key's, or no key's.
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        // A high surrogate that is not followed by a low one is taken alone, and since no key
        // gives it, it reaches the throw below.
        const std::u16string wanted(text.substr(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
        // The main keys before the numeric keypad, as a typist would.
        bool found = false;
        // The first pass skips keypad codes and the second takes only them, so "." in US English
        // is typed with 0xBE rather than 0x6E. Within a pass the map runs by ascending code, so
        // the lowest matching code wins.
        for (const bool keypad : {false, true}) {
            for (const auto& [virtualKey, key] : keys) {
                if (found || isNumericKeypad(virtualKey) != keypad) continue;
                if (key.plain == wanted || key.shifted == wanted) {
                    // Shift is held only when the plain text differs, so a key that gives the same
                    // text both ways is pressed without Shift.
                    strokes.push_back({virtualKey, key.plain != wanted});
                    found = true;
                }
            }
        }
        if (!found) {
            throw std::runtime_error("no key of keyboard layout " + encodeUtf8(layoutIdentifier) +
                                     " types \"" + encodeUtf8(wanted) + "\"");
        }
    }
    return strokes;
}

const TkeyboardLayout& usEnglishKeyboardLayout() {
    static const TkeyboardLayout layout = makeUsEnglish();
    return layout;
}

const TkeyboardLayout& persianKeyboardLayout() {
    // This shares its table with otherPersianKeyboardLayout. Only the identifier and handle tell
    // the two apart.
    static const TkeyboardLayout layout = makePersian(u"00000429", 0x04290429);
    return layout;
}

const TkeyboardLayout& otherPersianKeyboardLayout() {
    static const TkeyboardLayout layout = makePersian(u"00050429", 0xF03A0429);
    return layout;
}

TuserKeyboardLayouts::TuserKeyboardLayouts() : layouts{&usEnglishKeyboardLayout()} {}

void TuserKeyboardLayouts::setLayouts(std::vector<const TkeyboardLayout*> list) {
    if (list.empty()) throw std::invalid_argument("The list of keyboard layouts is empty");
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Each entry's handle is compared with the handles before it, and the first repeat is the
        // one named. When this throws, the list is left unchanged.
        if (std::any_of(list.begin(), it, [&](const TkeyboardLayout* earlier) {
                return earlier->handle() == (*it)->handle();
            })) {
            throw std::invalid_argument("Keyboard layout " + encodeUtf8((*it)->identifier()) +
                                        " is twice in the list");
        }
    }
    layouts = std::move(list);
}

void TuserKeyboardLayouts::activate(const TkeyboardLayout& layout) {
    // Here 0 means the handle was not in the list. The layout is then put at the head without
    // rotating the others.
    if (ActivateKeyboardLayout(layout.handle(), 0) == 0) layouts.insert(layouts.begin(), &layout);
}

// The thread id is ignored because there is only the one list.
TkeyboardLayoutHandle TuserKeyboardLayouts::GetKeyboardLayout(std::uint32_t) {
    return active().handle();
}

TkeyboardLayoutHandle TuserKeyboardLayouts::ActivateKeyboardLayout(TkeyboardLayoutHandle layout,
                                                                   std::uint32_t flags) {
    auto chosen = layouts.end();
    // hklPrevious takes the last layout, and hklNext takes the second, or the head when it is
    // alone.
    if (layout == hklPrevious) {
        chosen = layouts.end() - 1;
    } else if (layout == hklNext) {
        chosen = layouts.size() > 1 ? layouts.begin() + 1 : layouts.begin();
    } else {
        chosen = std::find_if(layouts.begin(), layouts.end(), [&](const TkeyboardLayout* loaded) {
            return loaded->handle() == layout;
        });
        if (chosen == layouts.end()) return 0;
    }
    const TkeyboardLayoutHandle before = active().handle();
    // Take [A, B, C, D] with C chosen. Without klfReorder it becomes [C, D, A, B], keeping the
    // circular order. With klfReorder only C moves, giving [C, A, B, D]. The handle that was
    // active before is returned.
    if ((flags & klfReorder) != 0) {
        std::rotate(layouts.begin(), chosen, chosen + 1);
    } else {
        std::rotate(layouts.begin(), chosen, layouts.end());
    }
    return before;
}

std::vector<TkeyboardLayoutHandle> TuserKeyboardLayouts::GetKeyboardLayoutList() {
    std::vector<TkeyboardLayoutHandle> handles;
    for (const TkeyboardLayout* layout : layouts)
        handles.push_back(layout->handle());
    return handles;
}

TkeyboardLayoutHandle TuserKeyboardLayouts::LoadKeyboardLayoutW(const std::u16string& identifier,
                                                                std::uint32_t flags) {
    const TkeyboardLayout* known[] = {&usEnglishKeyboardLayout(), &persianKeyboardLayout(),
                                      &otherPersianKeyboardLayout()};
    const auto found = std::find_if(std::begin(known), std::end(known), [&](const auto* layout) {
        return layout->identifier() == identifier;
    });
    // Only the three layouts above are known. Any other identifier returns 0 and leaves the list
    // unchanged.
    if (found == std::end(known)) return 0;
    const TkeyboardLayout& layout = **found;
    if (std::find(layouts.begin(), layouts.end(), &layout) == layouts.end()) {
        layouts.push_back(&layout);
    }
    // klfActivate switches by rotation, the same as calling ActivateKeyboardLayout with no flags.
    if ((flags & klfActivate) != 0) ActivateKeyboardLayout(layout.handle(), 0);
    return layout.handle();
}

} // namespace tolvirak::wordsim
