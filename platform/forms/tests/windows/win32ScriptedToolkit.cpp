/*
 * Keeps a queue of scripted users and plays each one's steps against real windows, with
 * Twin32ScriptedUser as the builder that appends those steps. Each show takes the oldest queued
 * user through scriptOf. With none queued, scriptOf throws when scriptedUsersOnly is set and
 * otherwise returns nothing. Each step is a described function that gets the toolkit, the form and
 * a step label; it drives the native windows with messages, and any failure throws
 * Ewin32ScriptError naming the form and the step. saveScreenshot copies the whole window, frame
 * included, into a 32-bit bitmap and writes it as a PNG.
 */
#include "platform/forms/tests/windows/win32ScriptedToolkit.h"

#include "platform/forms/controlsU.h"
#include "platform/forms/pngPictureU.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>
#include <windows.h>
// After windows.h.
#include <commctrl.h>

namespace tolvirak {

namespace {

// Gives unnamed forms a readable placeholder in every error message.
std::string formName(const TForm& form) {
    return form.Name().empty() ? std::string("(unnamed form)") : form.Name();
}

} // namespace

// The users form a first-in, first-out queue, and each show takes the oldest one.
void Twin32ScriptedToolkit::addModalUser(Twin32ScriptedUser user) {
    users.push_back(std::move(user));
}

// The steps are moved out before the user is popped, so a script is played at most once. The modal
// flag changes only the wording of the error, which is reported as step 0 because no step has run.
std::optional<std::vector<Twin32ScriptStep>> Twin32ScriptedToolkit::scriptOf(TForm& form,
                                                                            bool modal) {
    if (!users.empty()) {
        std::vector<Twin32ScriptStep> steps = std::move(users.front().steps);
        users.pop_front();
        return steps;
    }
    if (scriptedUsersOnly) {
        throw Ewin32ScriptError("Scripted user at form \"" + formName(form) +
                                "\", step 0: no scripted user was handed in for this " +
                                (modal ? "modal show" : "main form"));
    }
    return std::nullopt;
}

void Twin32ScriptedToolkit::saveScreenshot(const TForm& form,
                                           const std::filesystem::path& file) const {
    // windowOf is nullptr when the form is not shown.
    HWND window = static_cast<HWND>(windowOf(form));
    if (window == nullptr) {
        throw EformError("Form \"" + formName(form) + "\" is not shown: no screenshot");
    }
    // This forces an immediate repaint of the frame and every child, so the copy below shows the
    // current state and not a stale one.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = static_cast<int>(rect.right - rect.left);
    const int height = static_cast<int>(rect.bottom - rect.top);
    HDC windowContext = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(windowContext);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top row, matching the row order
    // pixelAt reads.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const BOOL copied = BitBlt(memory, 0, 0, width, height, windowContext, 0, 0, SRCCOPY);
    // GdiFlush makes sure GDI has finished writing the bits before they are read.
    GdiFlush();
    TPicture picture;
    picture.Width = width;
    picture.Height = height;
    // If the copy failed, the picture keeps its size but no pixels, and the error is thrown only
    // after the GDI objects are released.
    if (copied && bits != nullptr) {
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        picture.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
        for (std::uint32_t& pixel : picture.pixels) {
            // The top byte of the copied pixels is not alpha, so it is forced to 0xFF, which makes
            // every pixel of the PNG opaque.
            pixel |= 0xFF000000u;
        }
    }
    // The GDI objects are released in the reverse order of their creation, before the possible
    // throw.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowContext);
    if (!copied) {
        throw EformError("Cannot copy the window of form \"" + formName(form) + "\"");
    }
    std::error_code error;
    // This overload reports failure through error instead of throwing, so the save is still tried.
    std::filesystem::create_directories(file.parent_path(), error);
    savePngPicture(picture, file);
}

// ---- The scripted user

namespace {

// Every script failure uses this one message format, "Scripted user at form "...", step ...: why",
// and the tests search it for the why part.
[[noreturn]] void failStep(const TForm& form, const std::string& step, const std::string& why) {
    throw Ewin32ScriptError("Scripted user at form \"" + formName(form) + "\", step " + step +
                            ": " + why);
}

// The window of the control of that name, shown and enabled as a user
// needs it, and of the kind the step acts on.
template <typename Tcontrol>
std::pair<Tcontrol*, HWND> reach(Twin32Toolkit& toolkit, TForm& form, const std::string& step,
                                 const std::string& name) {
    // There are three checks, in this order: the name exists, the component is of the required
    // kind, and its window exists, is visible and is enabled. A disabled check box therefore fails
    // at the third.
    TComponent* component = form.FindComponent(name);
    if (component == nullptr) {
        failStep(form, step, "no control named \"" + name + "\"");
    }
    auto* control = dynamic_cast<Tcontrol*>(component);
    if (control == nullptr) {
        failStep(form, step, "\"" + name + "\" is not a control of the kind this step acts on");
    }
    auto* window = static_cast<HWND>(toolkit.windowOf(*control));
    if (window == nullptr || !IsWindowVisible(window) || !IsWindowEnabled(window)) {
        failStep(form, step, "a user cannot do this here (hidden, disabled or absent)");
    }
    return {control, window};
}

// The focused window of a drop-down list that has entry index, and its
// number of entries.
std::pair<HWND, int> reachEntry(Twin32Toolkit& toolkit, TForm& form, const std::string& step,
                                const std::string& comboBox, int index) {
    // The index is checked against the entry count the window reports now, so entries added during
    // the show count: with four entries, index 9 fails.
    const HWND window = reach<TComboBox>(toolkit, form, step, comboBox).second;
    const auto count = static_cast<int>(SendMessageW(window, CB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) {
        failStep(form, step, "the list has no entry " + std::to_string(index));
    }
    SetFocus(window);
    return {window, count};
}

// The point is in the window's client coordinates. SendMessageW delivers move, press and release
// in order and returns only after each is handled.
void clickAt(HWND window, POINT point) {
    const LPARAM place = MAKELPARAM(point.x, point.y);
    SendMessageW(window, WM_MOUSEMOVE, 0, place);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, place);
    SendMessageW(window, WM_LBUTTONUP, 0, place);
}

} // namespace

// Appends a step and returns the same user, so calls can be chained.
Twin32ScriptedUser&
Twin32ScriptedUser::add(std::string description,
                        std::function<void(Twin32Toolkit&, TForm&, const std::string&)> act) {
    steps.push_back({std::move(description), std::move(act)});
    return *this;
}

Twin32ScriptedUser& Twin32ScriptedUser::click(std::string control) {
    return add("click " + control, [control](Twin32Toolkit& toolkit, TForm& form,
                                             const std::string& step) {
        // Buttons and check boxes take BM_CLICK. Labels get a real mouse click at (1, 1), so a
        // label's OnClick fires as it would for a user. Any other kind of control fails the step.
        const auto [target, window] = reach<TControl>(toolkit, form, step, control);
        if (dynamic_cast<TButton*>(target) != nullptr ||
            dynamic_cast<TCheckBox*>(target) != nullptr) {
            SendMessageW(window, BM_CLICK, 0, 0);
        } else if (dynamic_cast<TLabel*>(target) != nullptr) {
            clickAt(window, {1, 1});
        } else {
            failStep(form, step, "no button, check box or label named \"" + control + "\"");
        }
    });
}

Twin32ScriptedUser& Twin32ScriptedUser::type(std::string edit, std::u16string text) {
    return add("type into " + edit,
               [edit, text](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
                   const HWND window = reach<TEdit>(toolkit, form, step, edit).second;
                   SetFocus(window);
                   // Selecting everything first makes the typed text replace the old text. Empty
                   // text sends a single backspace, which clears the selection.
                   SendMessageW(window, EM_SETSEL, 0, -1);
                   if (text.empty()) {
                       SendMessageW(window, WM_CHAR, VK_BACK, 0);
                   }
                   for (const char16_t unit : text) {
                       // Each UTF-16 unit goes as its own WM_CHAR with a repeat count of 1, so a
                       // surrogate pair is sent as two messages.
                       SendMessageW(window, WM_CHAR, unit, 1);
                   }
               });
}

Twin32ScriptedUser& Twin32ScriptedUser::openList(std::string comboBox) {
    return add("open the list of " + comboBox,
               [comboBox](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
                   const HWND window = reach<TComboBox>(toolkit, form, step, comboBox).second;
                   // Opening a list that is already open fails the step instead of doing nothing.
                   if (SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0) != 0) {
                       failStep(form, step, "the list is open already");
                   }
                   SetFocus(window);
                   SendMessageW(window, CB_SHOWDROPDOWN, TRUE, 0);
               });
}

Twin32ScriptedUser& Twin32ScriptedUser::closeList(std::string comboBox) {
    return add("close the list of " + comboBox,
               [comboBox](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
                   const HWND window = reach<TComboBox>(toolkit, form, step, comboBox).second;
                   if (SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0) == 0) {
                       failStep(form, step, "the list is not open");
                   }
                   SendMessageW(window, CB_SHOWDROPDOWN, FALSE, 0);
               });
}

Twin32ScriptedUser& Twin32ScriptedUser::pick(std::string comboBox, int index) {
    return add(
        "pick " + std::to_string(index) + " in " + comboBox,
        [comboBox, index](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
            // The list is opened if needed, the entry is clicked in its list window, and the list
            // is closed if it is still open. This gives the drop down, close up, change order the
            // tests expect. The selection is checked at the end.
            const auto [window, count] = reachEntry(toolkit, form, step, comboBox, index);
            if (SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0) == 0) {
                SendMessageW(window, CB_SHOWDROPDOWN, TRUE, 0);
            }
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (!GetComboBoxInfo(window, &info) || info.hwndList == nullptr) {
                failStep(form, step, "the list of \"" + comboBox + "\" did not open");
            }
            // Scrolling the entry to the top keeps it inside the visible list, so the rectangle
            // fetched next contains a point that can be clicked.
            SendMessageW(info.hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
            RECT item{};
            SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&item));
            // The click lands in the middle of the entry: a rectangle from (0, 32) to (118, 48) is
            // clicked at (59, 40).
            clickAt(info.hwndList, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
            if (SendMessageW(window, CB_GETDROPPEDSTATE, 0, 0) != 0) {
                SendMessageW(window, CB_SHOWDROPDOWN, FALSE, 0);
            }
            if (SendMessageW(window, CB_GETCURSEL, 0, 0) != index) {
                failStep(form, step, "the click did not select the entry");
            }
        });
}

Twin32ScriptedUser& Twin32ScriptedUser::select(std::string comboBox, int index) {
    return add("select " + std::to_string(index) + " in " + comboBox,
               [comboBox, index](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
                   const auto [window, count] = reachEntry(toolkit, form, step, comboBox, index);
                   // Each pass presses one arrow key towards the index. count + 1 passes are
                   // enough to cross the whole list, and any more fail the step. With no selection
                   // (-1), the first key is down.
                   for (int guard = 0; guard <= count; ++guard) {
                       const auto current =
                           static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0));
                       if (current == index) {
                           return;
                       }
                       SendMessageW(window, WM_KEYDOWN, current < index ? VK_DOWN : VK_UP, 1);
                   }
                   failStep(form, step, "the arrow keys did not reach the entry");
               });
}

Twin32ScriptedUser& Twin32ScriptedUser::press(TformKey key) {
    // Only escape is labelled "press Esc"; every other key is labelled "press Enter". sendKey
    // reports false when the key triggered nothing.
    return add(key == TformKey::escape ? "press Esc" : "press Enter",
               [key](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
                   if (!toolkit.sendKey(form, key)) {
                       failStep(form, step, "the key pressed nothing");
                   }
               });
}

Twin32ScriptedUser& Twin32ScriptedUser::closeWindow() {
    return add("close the window",
               [](Twin32Toolkit& toolkit, TForm& form, const std::string& step) {
                   const auto window = static_cast<HWND>(toolkit.windowOf(form));
                   const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
                   // The close box is checked before closing, so a form without a system menu
                   // fails with "no close box".
                   if ((style & WS_SYSMENU) == 0) {
                       failStep(form, step, "the window has no close box");
                   }
                   if (!toolkit.sendClose(form)) {
                       failStep(form, step, "the window did not close");
                   }
               });
}

Twin32ScriptedUser& Twin32ScriptedUser::look(std::function<void(TForm&)> observer) {
    return add("look",
               [observer](Twin32Toolkit&, TForm& form, const std::string&) { observer(form); });
}

Twin32ScriptedUser& Twin32ScriptedUser::wait(int milliseconds) {
    add("wait " + std::to_string(milliseconds) + " ms",
        [](Twin32Toolkit&, TForm&, const std::string&) {});
    // A wait of zero or less becomes 1 ms, so each wait step always pauses. Its action itself does
    // nothing.
    steps.back().pauseAfter = std::max(milliseconds, 1);
    return *this;
}

Twin32ScriptedUser& Twin32ScriptedUser::screenshot(std::string name) {
    return add("screenshot " + name,
               [name](Twin32Toolkit& toolkit, TForm& form, const std::string&) {
                   // Scripts come from the scripted toolkit alone.
                   const auto& scripted = dynamic_cast<const Twin32ScriptedToolkit&>(toolkit);
                   // Each name maps to one file in the screenshot folder, and a later screenshot
                   // of the same name overwrites it.
                   scripted.saveScreenshot(form, scripted.screenshotFolder() / (name + ".png"));
               });
}

} // namespace tolvirak
