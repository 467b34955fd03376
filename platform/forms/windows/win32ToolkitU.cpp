/*
 * Runs the toolkit's forms as Win32 windows: createWindows gives each control a window, and the
 * windows and controls maps link the two both ways. While any show is open, later changes to a
 * control reach its window through controlChanged and mirror. runShow pushes a Tshow onto a stack,
 * makes and shows the form's window, and pumps the thread's messages until the form's modal result
 * or closure ends it, or a failure is recorded. Messages reach the one registered Timpl, whose
 * handle routes painting, colours, commands and custom drawing to the control; guarded stores
 * exceptions from handlers in the show, and runShow rethrows them after its loop. When scriptOf
 * supplies steps, a scripted user is driven by posted messages and timers, and a watchdog timer
 * fails a show that stalls.
 */
#include "platform/forms/windows/win32ToolkitU.h"

#include "platform/forms/controlsU.h"
#include "platform/forms/platformTextMeasurerU.h"
#include "platform/forms/pngPictureU.h"
#include "platform/forms/windows/uniscribeLineU.h"
#include "platform/forms/windows/win32BrowserU.h"
#include "platform/system/windows/lastErrorU.h"
#include "platform/text/windows/wideTextU.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

namespace tolvirak {

namespace {

// Window classes registered by the constructor and answered by handle. Forms, labels, images and
// browsers get their own class, and panelClass serves any control of no other kind; buttons, check
// boxes, edits and combo boxes use the system's classes instead.
constexpr wchar_t formClass[] = L"TolvirakForm";
constexpr wchar_t panelClass[] = L"TolvirakPanel";
constexpr wchar_t labelClass[] = L"TolvirakLabel";
constexpr wchar_t imageClass[] = L"TolvirakImage";
constexpr wchar_t browserClass[] = L"TolvirakBrowser";

// Posted to a form window: the scripted user takes its next step.
constexpr UINT nextStepMessage = WM_APP + 1;
// A scripted show that is still open this long after its last step, or
// that makes no progress, fails instead of waiting.
constexpr UINT watchdogTimer = 1;
// takeNextStep rearms the watchdog at every step, so the 30000 ms count starts again with each
// step; runShow kills it once its loop ends.
constexpr UINT watchdogMilliseconds = 30000;
// A scripted user's wait: the next step comes when it fires.
constexpr UINT resumeTimer = 2;

// The extra height of a drop-down list's window: its list.
constexpr int droppedListHeight = 200;

// The buffer holds the length plus one for the terminating null, then shrinks to the count
// GetWindowTextW reports as copied, so the result carries no trailing nulls; a window without text
// gives an empty string.
std::u16string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return utf16OfWide(text);
}

// A colour with its top bit set names a system colour by its low byte and is read with
// GetSysColor; any other value is already a COLORREF. For example 0x80000005 becomes
// GetSysColor(5).
COLORREF resolveColor(TColor color) {
    if ((color & 0x80000000u) != 0) {
        return GetSysColor(static_cast<int>(color & 0xFF));
    }
    return color;
}

// The name used in the scripted user's error messages, with a placeholder for a form without one.
std::string formName(const TForm& form) {
    if (!form.Name().empty()) {
        return form.Name();
    }
    return "(unnamed form)";
}

// bsNone returns a captionless popup at once, before any border icon is read; the other styles get
// a caption and their frame. Minimise and maximise boxes come only with the system menu and never
// on a dialog frame. Shared by formStyle and frameExtent, so a form's window and the frame sizes
// reported to the forms layer agree.
DWORD borderWindowStyle(TFormBorderStyle borderStyle, TBorderIcons icons) {
    DWORD style = WS_CLIPCHILDREN;
    switch (borderStyle) {
    case TFormBorderStyle::bsNone: return style | WS_POPUP;
    case TFormBorderStyle::bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case TFormBorderStyle::bsSingle: style |= WS_CAPTION | WS_BORDER; break;
    case TFormBorderStyle::bsDialog: style |= WS_CAPTION | DS_MODALFRAME; break;
    }
    if (icons.biSystemMenu) {
        style |= WS_SYSMENU;
        if (borderStyle != TFormBorderStyle::bsDialog) {
            style |=
                (icons.biMinimize ? WS_MINIMIZEBOX : 0) | (icons.biMaximize ? WS_MAXIMIZEBOX : 0);
        }
    }
    return style;
}

DWORD formStyle(const TForm& form) {
    return borderWindowStyle(form.BorderStyle(), form.BorderIcons());
}

// Only a dialog border gets the modal frame's extended style. placeControl and frameExtent pass
// the same value to AdjustWindowRectEx that the window was made with, so their sizes match it.
DWORD formExStyle(TFormBorderStyle borderStyle) {
    return borderStyle == TFormBorderStyle::bsDialog ? WS_EX_DLGMODALFRAME : 0;
}

// Right to left in reading order only: the text reads from the right; the
// places of the controls stay where the form puts them.
DWORD readingOrderExStyle(const TControl& control) {
    return control.BiDiMode() == TBiDiMode::bdRightToLeft ? WS_EX_RTLREADING : 0;
}

// Where a text stands in its control, the alignment read in the control's
// reading order (left-justified right-to-left text stands at the right).
TAlignment effectiveAlignment(TAlignment alignment, TBiDiMode mode) {
    // Centred text, and all left-to-right text, keep their alignment; for right-to-left text left
    // and right swap, so taLeftJustify becomes taRightJustify.
    if (mode != TBiDiMode::bdRightToLeft || alignment == TAlignment::taCenter) {
        return alignment;
    }
    return alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify
                                                  : TAlignment::taLeftJustify;
}

// Wine is recognised by its ntdll exporting wine_get_version. The display check and customDraw's
// caption drawing both depend on this test.
bool isWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace

// On Windows a display is always assumed; under Wine, only when DISPLAY is set.
// GetEnvironmentVariableW gives 0 for a variable that is absent or empty, and the needed size for
// a value longer than the 256-character buffer, which still counts as set.
bool win32DisplayAvailable() {
    if (!isWine()) {
        return true;
    }
    wchar_t display[256];
    return GetEnvironmentVariableW(L"DISPLAY", display, 256) > 0;
}

// ---- The toolkit's state

struct Twin32Toolkit::Timpl {
    // Keeps the public toolkit: takeNextStep hands it to each scripted step, and runShow asks its
    // scriptOf for a form's script.
    explicit Timpl(Twin32Toolkit& toolkit) : toolkit(toolkit) {}
    ~Timpl();

    // One modal show: its form window, its user and how far it got.
    struct Tshow {
        // A Tshow lives on runShow's stack, and shows holds its address only while that runShow is
        // running.
        TForm* form = nullptr;
        // A modal show ends with a modal result; a program's main form, when
        // the form is closed.
        bool modal = true;
        HWND window = nullptr;
        // Absent when no scripted user drives the form; present but empty makes runShow throw
        // before its loop starts.
        std::optional<std::vector<Twin32ScriptStep>> script;
        // takeNextStep advances this before it runs a step, so during a step it already names the
        // one after it.
        std::size_t nextStep = 0;
        // fail keeps only the first failure; runShow's loop stops once it is set and then rethrows
        // it.
        std::exception_ptr failure;
        // A close request or key the form took (for the steps that check it).
        bool lastActionTaken = false;
        // Mirroring a change into the windows: their messages are not the user's.
        int mirroring = 0;

        // A modal show ends once the form holds any modal result other than mrNone; a main form's
        // show ends once the form reports itself closed.
        bool ended() const { return modal ? form->ModalResult() != mrNone : form->closed(); }
    };

    Twin32Toolkit& toolkit;
    std::unique_ptr<TtextMeasurer> measurer;
    // Made from this module's manifest by the constructor, or INVALID_HANDLE_VALUE when none was
    // made; runShow activates it around each show.
    HANDLE activationContext = INVALID_HANDLE_VALUE;
    // Kept in step with controls: createWindows adds to both maps and forget removes from both, so
    // a control found in one map is found in the other.
    std::unordered_map<const TControl*, HWND> windows;
    std::unordered_map<HWND, TControl*> controls;
    // The stack of open shows, innermost last; a new show's window is owned by the window of the
    // show on top.
    std::vector<Tshow*> shows;
    // Every browserNavigates call in order, whether or not a hosted control could show the
    // location.
    std::vector<Twin32Navigation> navigated;
    using TfontKey = std::tuple<std::u16string, int, bool, bool, bool>;
    // The caches are keyed by face, pixel height, bold, italic and underline, and are mutable so
    // that const lookups can fill them. Colour is not in the key, so fonts that differ only in
    // colour share one HFONT.
    mutable std::map<TfontKey, HFONT> fonts;
    mutable std::map<TfontKey, int> comboBoxHeights;
    static TfontKey keyOf(const TFont& font) {
        return {font.Name, font.pixelHeight(), font.Style.bold, font.Style.italic,
                font.Style.underline};
    }
    // One solid brush per colour, made on first use and deleted only when Timpl is destroyed.
    std::map<COLORREF, HBRUSH> brushes;

    HFONT fontFor(const TFont& font) const;
    HBRUSH brushFor(COLORREF color);
    TControl* controlOf(HWND window) const {
        const auto found = controls.find(window);
        return found == controls.end() ? nullptr : found->second;
    }
    HWND windowOf(const TControl* control) const {
        const auto found = windows.find(control);
        return found == windows.end() ? nullptr : found->second;
    }
    // Searches from the outermost show, so a form that is on the stack twice is found in the outer
    // show.
    Tshow* showOf(const TForm* form) const {
        for (Tshow* show : shows) {
            if (show->form == form) {
                return show;
            }
        }
        return nullptr;
    }
    // A control belongs to the show of the form it sits on; nullptr when that form is not being
    // shown.
    Tshow* showOfControl(const TControl& control) const { return showOf(control.parentForm()); }

    void createWindows(TControl& control, HWND parentWindow);
    void destroyWindows(TControl& control);
    void forget(HWND window);
    void mirror(TControl& control, TcontrolChange change);
    void fillComboBox(const TComboBox& box, HWND window);
    void placeControl(const TControl& control, HWND window);

    // Runs a handler of a window message: an exception ends the show that
    // it happened in and passes on once the loop has ended.
    template <typename Taction> void guarded(const TControl* control, Taction action);
    void fail(Tshow& show, std::exception_ptr failure);

    // A key of the message loop: Esc and Enter go to the form. True when
    // the message is taken.
    bool formKey(Tshow& show, const MSG& message);
    void takeNextStep(Tshow& show);
    // Shows form (modally, or as the program's main form) and runs the
    // thread's messages until the show ends.
    void runShow(TForm& form, bool modal);

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void command(HWND child, UINT code);
    LRESULT childColours(HWND child, HDC context);
    LRESULT customDraw(NMCUSTOMDRAW& draw);
    void paint(HWND window, TControl& control);
};

namespace {
// The toolkit that windowProcedure forwards to. It is set at the end of the constructor and
// cleared by the destructor, so messages outside that span get only default handling.
Twin32Toolkit::Timpl* registeredToolkit = nullptr;
}

// Deletes every cached font and brush and releases the activation context, if one was made.
Twin32Toolkit::Timpl::~Timpl() {
    for (const auto& [key, font] : fonts) {
        DeleteObject(font);
    }
    for (const auto& [colour, brush] : brushes) {
        DeleteObject(brush);
    }
    if (activationContext != INVALID_HANDLE_VALUE) {
        ReleaseActCtx(activationContext);
    }
}

// Returns the cached font or creates it. The negative height asks GDI for a character height of
// pixelHeight pixels rather than a cell height, so 16 becomes -16. A failed creation throws
// EformError and caches nothing.
HFONT Twin32Toolkit::Timpl::fontFor(const TFont& font) const {
    const TfontKey key = keyOf(font);
    const auto found = fonts.find(key);
    if (found != fonts.end()) {
        return found->second;
    }
    const std::wstring face = wideOf(font.Name);
    HFONT handle = CreateFontW(-font.pixelHeight(), 0, 0, 0, font.Style.bold ? FW_BOLD : FW_NORMAL,
                               font.Style.italic, font.Style.underline, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, face.c_str());
    if (handle == nullptr) {
        throw EformError("Cannot create the font for a form");
    }
    fonts.emplace(key, handle);
    return handle;
}

// Brushes are shared by all windows and live until Timpl goes, so a caller must never delete a
// brush it gets here.
HBRUSH Twin32Toolkit::Timpl::brushFor(COLORREF color) {
    const auto found = brushes.find(color);
    if (found != brushes.end()) {
        return found->second;
    }
    HBRUSH brush = CreateSolidBrush(color);
    brushes.emplace(color, brush);
    return brush;
}

// ---- Windows for controls

void Twin32Toolkit::Timpl::placeControl(const TControl& control, HWND window) {
    // A form's size gives its client area, so the frame is added with AdjustWindowRectEx using the
    // same styles the window was made with. A 400 by 300 client thus becomes a larger window whose
    // client area is still 400 by 300.
    if (const auto* form = dynamic_cast<const TForm*>(&control)) {
        RECT frame{0, 0, form->ClientWidth(), form->ClientHeight()};
        AdjustWindowRectEx(&frame, formStyle(*form), FALSE, formExStyle(form->BorderStyle()));
        SetWindowPos(window, nullptr, form->Left(), form->Top(), frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A combo box's window height also covers its drop-down list: the control's height plus 200 px
    // is passed, and the system sizes the selection field itself.
    int height = control.Height();
    if (dynamic_cast<const TComboBox*>(&control) != nullptr) {
        height += droppedListHeight;
    }
    SetWindowPos(window, nullptr, control.Left(), control.Top(), control.Width(), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Rebuilds the list from the control's items, then selects ItemIndex; an index of -1 passed to
// CB_SETCURSEL clears the selection.
void Twin32Toolkit::Timpl::fillComboBox(const TComboBox& box, HWND window) {
    SendMessageW(window, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& item : box.Items().all()) {
        const std::wstring text = wideOf(item);
        SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(box.ItemIndex()), 0);
}

// Makes control's window under parentWindow and records it in both maps, then recurses over a
// container's children, so a call for a form builds its whole tree. The class and styles follow
// the control's kind. A failed creation throws EformError with the system's error, and windows
// made before it stay in the maps.
void Twin32Toolkit::Timpl::createWindows(TControl& control, HWND parentWindow) {
    const wchar_t* windowClass = panelClass;
    std::wstring text;
    // WS_CLIPSIBLINGS keeps overlapping child windows from painting over each other.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = readingOrderExStyle(control);
    HWND owner = parentWindow;
    auto* form = dynamic_cast<TForm*>(&control);
    // Forms take their frame style from formStyle instead of WS_CHILD. WS_EX_CONTROLPARENT lets
    // IsDialogMessageW move the focus with Tab into their children.
    if (form != nullptr) {
        windowClass = formClass;
        text = wideOf(form->Caption());
        style = formStyle(*form);
        exStyle |= formExStyle(form->BorderStyle()) | WS_EX_CONTROLPARENT;
        if (form->FormStyle() == TFormStyle::fsStayOnTop) {
            exStyle |= WS_EX_TOPMOST;
        }
        if (form->ShowInTaskbar()) {
            exStyle |= WS_EX_APPWINDOW;
        }
    } else if (auto* button = dynamic_cast<TButton*>(&control)) {
        // The default button gets BS_DEFPUSHBUTTON and its thicker frame, which customDraw allows
        // for with one more pixel of inset.
        windowClass = WC_BUTTONW;
        text = wideOf(button->Caption());
        style |= WS_TABSTOP | (button->Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    } else if (auto* checkBox = dynamic_cast<TCheckBox*>(&control)) {
        windowClass = WC_BUTTONW;
        text = wideOf(checkBox->Caption());
        // The form decides the state: the box flips through the form's check box.
        style |= WS_TABSTOP | BS_CHECKBOX;
        // Left-justified in reading order puts the caption to the left of the box, set against its
        // right edge. A right-to-left check box swaps its alignment first, so its taRightJustify
        // takes this branch.
        if (effectiveAlignment(checkBox->Alignment(), checkBox->BiDiMode()) ==
            TAlignment::taLeftJustify) {
            style |= BS_LEFTTEXT | BS_RIGHT;
        }
    } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
        windowClass = WC_EDITW;
        text = wideOf(edit->Text());
        // ES_AUTOHSCROLL lets the text scroll past the box's width; a right-to-left edit also
        // aligns its text to the right.
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle |= WS_EX_CLIENTEDGE;
        if (control.BiDiMode() == TBiDiMode::bdRightToLeft) {
            style |= ES_RIGHT;
        }
    } else if (auto* box = dynamic_cast<TComboBox*>(&control)) {
        windowClass = WC_COMBOBOXW;
        // The list style is taken from the control now; mirror compares it with the window's style
        // later and makes the window again when they differ.
        style |= WS_TABSTOP | WS_VSCROLL |
                 (box->Style() == TComboBoxStyle::csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
        if (control.BiDiMode() == TBiDiMode::bdRightToLeft) {
            exStyle |= WS_EX_RIGHT;
        }
    } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
        windowClass = labelClass;
        // Drawn by us; the window's text is for whoever reads the window.
        text = wideOf(label->Caption());
    } else if (dynamic_cast<TImage*>(&control) != nullptr) {
        windowClass = imageClass;
    } else if (dynamic_cast<TWebBrowser*>(&control) != nullptr) {
        windowClass = browserClass;
        // The hosted control's window is drawn over our white.
        style |= WS_TABSTOP | WS_CLIPCHILDREN;
    } else {
        // Any other kind becomes a panel-class container whose children Tab can reach.
        exStyle |= WS_EX_CONTROLPARENT;
    }
    // A form's window starts hidden and runShow shows it; other windows are visible as their
    // control says.
    if (form == nullptr && control.Visible()) {
        style |= WS_VISIBLE;
    }
    if (!control.Enabled()) {
        style |= WS_DISABLED;
    }
    // The program's module handle matches the hInstance the classes were registered with. Messages
    // sent during creation come before the window is in the maps and so go to DefWindowProc.
    HWND window = CreateWindowExW(exStyle, windowClass, text.c_str(), style, control.Left(),
                                  control.Top(), control.Width(), control.Height(), owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // The error code is read at once, before any other call can change it.
    if (window == nullptr) {
        const DWORD error = GetLastError();
        throwWin32Error<EformError>("Cannot create the window of \"" + control.Name() + "\"",
                                    error);
    }
    // Registered before placeControl, WM_SETFONT and the children's creation, whose messages
    // handle looks up by window.
    windows[&control] = window;
    controls[window] = &control;
    // Placed again after creation, so that a form gets its frame around the client size and a
    // combo box its list height, neither of which the creation rectangle had.
    placeControl(control, window);
    // The font comes from the shared cache; the window only borrows it, and Timpl deletes it.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(control.Font())), FALSE);
    if (auto* box = dynamic_cast<TComboBox*>(&control)) {
        fillComboBox(*box, window);
    } else if (auto* browser = dynamic_cast<TWebBrowser*>(&control)) {
        // The system's browser control when it can be made; else the view
        // stays our white window. It goes with the window.
        Twin32BrowserControl* hosted = Twin32BrowserControl::host(window);
        // With no location set, no navigation is asked for. When no control could be hosted, paint
        // keeps the window white.
        if (hosted != nullptr && !browser->LocationURL().empty()) {
            hosted->navigate(browser->LocationURL());
        }
    } else if (auto* checkBox = dynamic_cast<TCheckBox*>(&control)) {
        SendMessageW(window, BM_SETCHECK, checkBox->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    if (auto* container = dynamic_cast<TWinControl*>(&control)) {
        // Windows made in tab order, which is the order the focus moves in.
        std::vector<TControl*> children;
        for (int i = 0; i < container->ControlCount(); ++i) {
            children.push_back(container->Controls(i));
        }
        // stable_sort keeps controls with equal TabOrder in the container's own order: orders 1,
        // 0, 1 give the middle child first, then the other two as listed.
        std::stable_sort(children.begin(), children.end(),
                         [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
        for (TControl* child : children) {
            createWindows(*child, window);
        }
    }
}

// Drops the window and each of its descendants from both maps, so messages sent during their
// destruction find no control and go to DefWindowProc. IsChild matches descendants at any depth.
void Twin32Toolkit::Timpl::forget(HWND window) {
    for (auto it = controls.begin(); it != controls.end();) {
        if (it->first == window || IsChild(window, it->first)) {
            windows.erase(it->second);
            it = controls.erase(it);
        } else {
            ++it;
        }
    }
}

// Forgets the windows before destroying them, because once they are destroyed IsChild can no
// longer find the descendants to drop.
void Twin32Toolkit::Timpl::destroyWindows(TControl& control) {
    if (HWND window = windowOf(&control)) {
        forget(window);
        DestroyWindow(window);
    }
}

// Carries one kind of change from a control to its window. A change of parent (other) makes the
// window tree again under the new parent, or drops it. A combo box whose list style no longer
// matches is made again. Any other change updates the existing window while mirroring is raised,
// so command and WM_SIZE ignore the messages it causes.
void Twin32Toolkit::Timpl::mirror(TControl& control, TcontrolChange change) {
    HWND window = windowOf(&control);
    // nullptr both for a control without a parent and for a parent that has no window.
    HWND parentWindow = control.Parent() != nullptr ? windowOf(control.Parent()) : nullptr;
    // Forms are left out: a form's window belongs to its show, not to a parent.
    if (change == TcontrolChange::other && dynamic_cast<TForm*>(&control) == nullptr) {
        // Put on another parent, or taken off: the windows follow.
        if (window != nullptr && GetParent(window) != parentWindow) {
            destroyWindows(control);
            window = nullptr;
        }
        // This also covers a control newly put on a parent that is shown, which had no window
        // before.
        if (window == nullptr && parentWindow != nullptr) {
            createWindows(control, parentWindow);
            return;
        }
    }
    if (window == nullptr) {
        return;
    }
    if (auto* box = dynamic_cast<TComboBox*>(&control)) {
        // The style was set after the window was made: made again.
        const bool listOnly = (GetWindowLongPtrW(window, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
        if (listOnly != (box->Style() == TComboBoxStyle::csDropDownList)) {
            destroyWindows(control);
            createWindows(control, parentWindow);
            return;
        }
    }
    // A count rather than a flag, so nested mirror calls balance and the show stays marked until
    // the outermost call ends.
    Tshow* show = showOfControl(control);
    if (show != nullptr) {
        ++show->mirroring;
    }
    // The guard lowers the count on every way out, including an exception thrown by fontFor.
    struct TendOfMirroring {
        Tshow* show;
        ~TendOfMirroring() {
            if (show != nullptr) {
                --show->mirroring;
            }
        }
    } endOfMirroring{show};
    switch (change) {
    case TcontrolChange::bounds: placeControl(control, window); break;
    case TcontrolChange::text: {
        std::u16string text;
        if (auto* form = dynamic_cast<TForm*>(&control)) {
            text = form->Caption();
        } else if (auto* button = dynamic_cast<TButton*>(&control)) {
            text = button->Caption();
        } else if (auto* checkBox = dynamic_cast<TCheckBox*>(&control)) {
            text = checkBox->Caption();
        } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
            text = edit->Text();
        } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
            text = label->Caption();
        }
        // The text is set only when it differs from the window's own, so text the window already
        // shows is not set again.
        if (windowText(window) != text) {
            SetWindowTextW(window, wideOf(text).c_str());
        }
        InvalidateRect(window, nullptr, TRUE);
        break;
    }
    case TcontrolChange::font:
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(control.Font())), TRUE);
        // A combo box is placed again after the font changes, so its window keeps the control's
        // height plus the list.
        if (dynamic_cast<TComboBox*>(&control) != nullptr) {
            placeControl(control, window);
        }
        InvalidateRect(window, nullptr, TRUE);
        break;
    case TcontrolChange::visibility:
        // Child windows are shown without being activated. A modal form's visibility is not
        // mirrored: its window stays shown until its show ends.
        if (dynamic_cast<TForm*>(&control) == nullptr) {
            ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
        } else if (show != nullptr && !show->modal) {
            // A main form hidden while another form is shown, and shown again.
            ShowWindow(window, control.Visible() ? SW_SHOW : SW_HIDE);
        }
        break;
    case TcontrolChange::state:
        // Enabled state first, then the check mark or selection that the control holds.
        EnableWindow(window, control.Enabled());
        if (auto* checkBox = dynamic_cast<TCheckBox*>(&control)) {
            SendMessageW(window, BM_SETCHECK, checkBox->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (auto* box = dynamic_cast<TComboBox*>(&control)) {
            SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(box->ItemIndex()), 0);
        }
        break;
    case TcontrolChange::items:
        if (auto* box = dynamic_cast<TComboBox*>(&control)) {
            fillComboBox(*box, window);
        }
        break;
    // The reading order may have changed: only WS_EX_RTLREADING is replaced, and the other
    // extended bits are kept.
    case TcontrolChange::other: {
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          (exStyle & ~LONG_PTR{WS_EX_RTLREADING}) | readingOrderExStyle(control));
        InvalidateRect(window, nullptr, TRUE);
        break;
    }
    }
}

// ---- Messages

void Twin32Toolkit::Timpl::fail(Tshow& show, std::exception_ptr failure) {
    // A later failure never replaces the first. The WM_NULL post wakes GetMessageW, so runShow's
    // loop sees the failure even when no other message is queued.
    if (!show.failure) {
        show.failure = std::move(failure);
    }
    PostMessageW(show.window, WM_NULL, 0, 0);
}

// The show is the control's own, or else the innermost one open; with neither, the exception
// leaves at once. A caught exception does not leave the window procedure: handle returns normally,
// and the failure comes out of runShow after its loop.
template <typename Taction>
void Twin32Toolkit::Timpl::guarded(const TControl* control, Taction action) {
    Tshow* show = control != nullptr ? showOfControl(*control) : nullptr;
    if (show == nullptr && !shows.empty()) {
        show = shows.back();
    }
    try {
        action();
    } catch (...) {
        if (show == nullptr) {
            throw;
        }
        fail(*show, std::current_exception());
    }
}

// Every registered class uses this procedure; it forwards to the registered toolkit or, when there
// is none, to DefWindowProc.
LRESULT CALLBACK Twin32Toolkit::Timpl::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                       LPARAM lParam) {
    if (registeredToolkit != nullptr) {
        return registeredToolkit->handle(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Turns a child's notification into the user's action on its control. Notifications arriving while
// the show is mirroring come from the toolkit's own changes and are dropped, so setting a text or
// selection never echoes back as typing or selecting.
void Twin32Toolkit::Timpl::command(HWND child, UINT code) {
    TControl* control = controlOf(child);
    if (control == nullptr) {
        return;
    }
    Tshow* show = showOfControl(*control);
    if (show != nullptr && show->mirroring > 0) {
        return;
    }
    guarded(control, [&] {
        if (auto* button = dynamic_cast<TButton*>(control)) {
            if (code == BN_CLICKED) {
                button->userClicks();
            }
        } else if (auto* checkBox = dynamic_cast<TCheckBox*>(control)) {
            if (code == BN_CLICKED) {
                checkBox->userClicks();
            }
        } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
            // The window's text is compared with the control's, so a text the control already
            // holds is not reported to it again.
            if (code == EN_CHANGE) {
                std::u16string text = windowText(child);
                if (text != edit->Text()) {
                    edit->userTypes(std::move(text));
                }
            }
        } else if (auto* box = dynamic_cast<TComboBox*>(control)) {
            switch (code) {
            case CBN_DROPDOWN: box->userOpensList(); break;
            case CBN_CLOSEUP: box->userClosesList(); break;
            case CBN_SELCHANGE: {
                // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected, and nothing is
                // reported then.
                const int index = static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0));
                if (index >= 0) {
                    box->userSelects(index);
                }
                break;
            }
            default: break;
            }
        }
    });
}

// Answers the WM_CTLCOLOR messages: sets the child's text and background colours on its context
// and returns the brush the system fills with. A window without a control gets 0.
LRESULT Twin32Toolkit::Timpl::childColours(HWND child, HDC context) {
    TControl* control = controlOf(child);
    if (control == nullptr) {
        return 0;
    }
    // Check boxes take their parent's colour; edit boxes and lists their own.
    const TControl* coloured = control;
    if (dynamic_cast<TCheckBox*>(control) != nullptr && control->Parent() != nullptr) {
        coloured = control->Parent();
    }
    const COLORREF background = resolveColor(coloured->Color());
    SetTextColor(context, resolveColor(control->Font().Color));
    SetBkColor(context, background);
    // The system only borrows the returned brush; it is the cached one, which outlives the
    // message.
    return reinterpret_cast<LRESULT>(brushFor(background));
}

// Wine's buttons and check boxes place their caption by the width of its
// unjoined letters: a Persian caption comes out far wider than it is drawn,
// so it is cut off and shifted. Where that width differs from the caption's
// laid-out width, the toolkit draws the caption where Wine's layout puts
// the label: a button's inside its frame (2 px, a default button's 1 px
// more), in place of Wine's; a check box's over Wine's, beside the box
// (13 px and half a digit's width).
LRESULT Twin32Toolkit::Timpl::customDraw(NMCUSTOMDRAW& draw) {
    // Both casts read the same window, and at most one of them succeeds. For other controls, and
    // outside Wine, the system draws as usual.
    auto* button = dynamic_cast<TButton*>(controlOf(draw.hdr.hwndFrom));
    auto* checkBox = dynamic_cast<TCheckBox*>(controlOf(draw.hdr.hwndFrom));
    if ((button == nullptr && checkBox == nullptr) || !isWine()) {
        return CDRF_DODEFAULT;
    }
    // A check box asks for a post-paint notice so its caption can be drawn over Wine's afterwards.
    // A button is handled at pre-paint and replaces Wine's label.
    if (checkBox != nullptr && draw.dwDrawStage == CDDS_PREPAINT) {
        return CDRF_NOTIFYPOSTPAINT;
    }
    if (draw.dwDrawStage != (button != nullptr ? CDDS_PREPAINT : CDDS_POSTPAINT)) {
        return CDRF_DODEFAULT;
    }
    const TControl& control = button != nullptr ? static_cast<TControl&>(*button) : *checkBox;
    const std::u16string& caption = button != nullptr ? button->Caption() : checkBox->Caption();
    const std::wstring shown = wideOf(caption);
    HDC context = draw.hdc;
    HGDIOBJ previousFont = SelectObject(context, fontFor(control.Font()));
    SIZE unjoined{};
    GetTextExtentPoint32W(context, shown.c_str(), static_cast<int>(shown.size()), &unjoined);
    const TuniscribeLine line(context, caption, control.BiDiMode() == TBiDiMode::bdRightToLeft);
    // When the unjoined and laid-out widths are equal, Wine already places the caption right and
    // nothing is drawn here; a caption that measures 48 px both ways is left to Wine.
    if (unjoined.cx == line.width()) {
        SelectObject(context, previousFont);
        return CDRF_DODEFAULT;
    }
    RECT label = draw.rc;
    int x = 0;
    if (button != nullptr) {
        // A default button's label rectangle is inset 1 px more, then 2 px for any button, and a
        // pressed button moves it 1 px right and down. A default button spanning 0 to 80 gives a
        // label from 3 to 77, and a 40 px line is centred at x = (3 + 77 - 40) / 2 = 20.
        if (button->Default()) {
            InflateRect(&label, -1, -1);
        }
        InflateRect(&label, -2, -2);
        if ((draw.uItemState & CDIS_SELECTED) != 0) {
            OffsetRect(&label, 1, 1);
        }
        x = (label.left + label.right - line.width()) / 2;
        SetTextColor(context, GetSysColor((draw.uItemState & CDIS_DISABLED) != 0 ? COLOR_GRAYTEXT
                                                                                 : COLOR_BTNTEXT));
    } else {
        // The box and its gap take 13 px plus half the width of '0': with an 8 px digit, 17 px
        // come off the side where the box stands, and the text sits against the rest.
        INT digit = 0;
        GetCharWidthW(context, L'0', L'0', &digit);
        const int boxAndGap = 13 + digit / 2;
        if (effectiveAlignment(checkBox->Alignment(), checkBox->BiDiMode()) ==
            TAlignment::taLeftJustify) {
            label.right -= boxAndGap;
            x = label.right - line.width();
        } else {
            label.left += boxAndGap;
            x = label.left;
        }
        // The caption area is filled with the check box's background first, covering Wine's
        // misplaced text; childColours also sets the text colour on the context.
        FillRect(context, &label,
                 reinterpret_cast<HBRUSH>(childColours(draw.hdr.hwndFrom, context)));
        if ((draw.uItemState & CDIS_DISABLED) != 0) {
            SetTextColor(context, GetSysColor(COLOR_GRAYTEXT));
        }
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    // Centred on the font's height: a rectangle from 0 to 40 and a 16 px font give y = 12.
    const int y = (label.top + label.bottom - static_cast<int>(metrics.tmHeight)) / 2;
    const int previousMode = SetBkMode(context, TRANSPARENT);
    line.draw(x, y, &label);
    SetBkMode(context, previousMode);
    SelectObject(context, previousFont);
    // The check box's caption was drawn after Wine's own painting, so nothing more is skipped.
    if (checkBox != nullptr) {
        return CDRF_DODEFAULT;
    }
    // Wine's own label is skipped, and with it the focus frame that follows.
    if ((draw.uItemState & CDIS_FOCUS) != 0) {
        RECT focus = draw.rc;
        // The focus frame sits 3 px inside a default button and 2 px inside any other, matching
        // the label's insets.
        InflateRect(&focus, button->Default() ? -3 : -2, button->Default() ? -3 : -2);
        DrawFocusRect(context, &focus);
    }
    return CDRF_SKIPDEFAULT;
}

// Paints the toolkit's own windows whole, since handle swallows WM_ERASEBKGND: labels and images
// over their parent's colour, the browser's window white, and panels and forms in their own
// colour.
void Twin32Toolkit::Timpl::paint(HWND window, TControl& control) {
    PAINTSTRUCT paintStruct;
    HDC context = BeginPaint(window, &paintStruct);
    RECT client;
    GetClientRect(window, &client);
    if (auto* label = dynamic_cast<TLabel*>(&control)) {
        // Labels show their parent's colour behind the text.
        const TControl* behind =
            label->Parent() != nullptr ? static_cast<TControl*>(label->Parent()) : label;
        FillRect(context, &client, brushFor(resolveColor(behind->Color())));
        HGDIOBJ previous = SelectObject(context, fontFor(label->Font()));
        SetBkMode(context, TRANSPARENT);
        SetTextColor(context,
                     resolveColor(label->Enabled() ? label->Font().Color : TColor{0x80000011}));
        // Each line laid out as the measurer lays it out and placed by its
        // width, not by DrawText or ExtTextOut, whose own layout and
        // alignment Wine computes differently.
        const TAlignment alignment = effectiveAlignment(label->Alignment(), label->BiDiMode());
        const bool rightToLeft = label->BiDiMode() == TBiDiMode::bdRightToLeft;
        // The line height is the measurer's height for an empty string in the label's font, so
        // lines step down just as the measurer lays them out.
        const int lineHeight =
            label->Toolkit()->textMeasurer().textExtent(label->Font(), u"").height;
        int y = 0;
        // Each line of wrappedLines is shaped and placed by its own width: right-justified at
        // client.right minus that width, or centred in the spare space, so a 30 px line in 100 px
        // starts at 35.
        for (const std::u16string& text : label->wrappedLines()) {
            const TuniscribeLine line(context, text, rightToLeft);
            int x = 0;
            if (alignment == TAlignment::taRightJustify) {
                x = client.right - line.width();
            } else if (alignment == TAlignment::taCenter) {
                x = (client.right - line.width()) / 2;
            }
            line.draw(x, y, &client);
            y += lineHeight;
        }
        SelectObject(context, previous);
    } else if (auto* image = dynamic_cast<TImage*>(&control)) {
        // The picture over its parent's colour, its alpha always blended in
        // (a clear pixel shows the colour behind, transparent image or not).
        const TControl* behind =
            image->Parent() != nullptr ? static_cast<TControl*>(image->Parent()) : image;
        const COLORREF back = resolveColor(behind->Color());
        FillRect(context, &client, brushFor(back));
        const TPicture& picture = image->Picture();
        if (picture.Width > 0 && picture.Height > 0) {
            // Each pixel is read with alpha in its top byte, then red, green and blue, and each
            // channel is blended with the background and rounded. Red 255 at alpha 128 over a
            // background red of 0 gives (255 * 128 + 127) / 255 = 128. The alpha byte written out
            // is 0.
            std::vector<std::uint32_t> bgr(picture.pixels.size());
            for (std::size_t i = 0; i < bgr.size(); ++i) {
                const std::uint32_t pixel = picture.pixels[i];
                const std::uint32_t alpha = pixel >> 24;
                const auto blend = [&](std::uint32_t fore, std::uint32_t backPart) {
                    return (fore * alpha + backPart * (255 - alpha) + 127) / 255;
                };
                const std::uint32_t red = blend(pixel >> 16 & 0xFF, GetRValue(back));
                const std::uint32_t green = blend(pixel >> 8 & 0xFF, GetGValue(back));
                const std::uint32_t blue = blend(pixel & 0xFF, GetBValue(back));
                bgr[i] = red << 16 | green << 8 | blue;
            }
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = picture.Width;
            // A negative height makes the bitmap top-down, so the first row of pixels is drawn at
            // the top.
            info.bmiHeader.biHeight = -picture.Height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            // Drawn at the window's top-left at the picture's own size, without scaling.
            SetDIBitsToDevice(context, 0, 0, static_cast<DWORD>(picture.Width),
                              static_cast<DWORD>(picture.Height), 0, 0, 0,
                              static_cast<UINT>(picture.Height), bgr.data(), &info, DIB_RGB_COLORS);
        }
    } else if (dynamic_cast<TWebBrowser*>(&control) != nullptr) {
        FillRect(context, &client, brushFor(RGB(255, 255, 255)));
    } else {
        // Forms, panels and other containers fill with their own colour, and a panel's outer bevel
        // is drawn as a single raised or sunken edge.
        FillRect(context, &client, brushFor(resolveColor(control.Color())));
        if (auto* panel = dynamic_cast<TPanel*>(&control)) {
            if (panel->BevelOuter() != TPanelBevel::bvNone) {
                DrawEdge(context, &client,
                         panel->BevelOuter() == TPanelBevel::bvRaised ? BDR_RAISEDINNER
                                                                      : BDR_SUNKENOUTER,
                         BF_RECT);
            }
        }
    }
    EndPaint(window, &paintStruct);
}

// Handles messages of windows that have a control; any other window, and any message not taken
// here, goes to DefWindowProc. A form's WM_CLOSE is answered by the form itself and never reaches
// the default handler, which would destroy the window.
LRESULT Twin32Toolkit::Timpl::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TControl* control = controlOf(window);
    if (control == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* form = dynamic_cast<TForm*>(control);
    switch (message) {
    case WM_ERASEBKGND: return 1; // painted whole in WM_PAINT
    case WM_PAINT: paint(window, *control); return 0;
    // Printing the client area fills the control's colour only; text, pictures and bevels are not
    // printed.
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brushFor(resolveColor(control->Color())));
        return 0;
    }
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
            return customDraw(*reinterpret_cast<NMCUSTOMDRAW*>(lParam));
        }
        break;
    case WM_COMMAND:
        // An lParam of 0 marks a command from a menu or accelerator, which no control answers.
        if (lParam != 0) {
            command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        }
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return childColours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
    case WM_SETCURSOR:
        // Only the client area of a control whose cursor is crHandPoint gets the hand; anywhere
        // else the default cursor is kept.
        if (LOWORD(lParam) == HTCLIENT && control->Cursor() == TCursor::crHandPoint) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_LBUTTONUP:
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            guarded(label, [&] { label->userClicks(); });
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        // A click on the browser's window gives that window the focus before default handling.
        if (dynamic_cast<TWebBrowser*>(control) != nullptr) {
            SetFocus(window);
        }
        break;
    case WM_CLOSE:
        // The form decides whether it closes; its answer is kept in the show for sendClose and for
        // the scripted steps.
        if (form != nullptr) {
            Tshow* show = showOf(form);
            const bool taken = form->userCloses();
            if (show != nullptr) {
                show->lastActionTaken = taken;
            }
            return 0;
        }
        break;
    case WM_SIZE:
        // The client size is reported to the form only when it differs from the size the form
        // holds and no mirroring is under way. So 640 by 480 arriving after placeControl set 640
        // by 480 is not reported back.
        if (form != nullptr && wParam != SIZE_MINIMIZED) {
            Tshow* show = showOf(form);
            const int width = LOWORD(lParam);
            const int height = HIWORD(lParam);
            if (show != nullptr && show->mirroring == 0 &&
                (width != form->ClientWidth() || height != form->ClientHeight())) {
                guarded(form, [&] { form->userResizes(width, height); });
            }
            return 0;
        }
        break;
    case nextStepMessage:
        if (form != nullptr) {
            if (Tshow* show = showOf(form)) {
                takeNextStep(*show);
            }
            return 0;
        }
        break;
    case WM_TIMER:
        // The resume timer is killed before the step runs, so each wait fires once.
        if (form != nullptr && wParam == resumeTimer) {
            KillTimer(window, resumeTimer);
            if (Tshow* show = showOf(form)) {
                takeNextStep(*show);
            }
            return 0;
        }
        // The last step armed the watchdog, so its firing means that 30000 ms passed since that
        // step with the show still running.
        if (form != nullptr && wParam == watchdogTimer) {
            if (Tshow* show = showOf(form)) {
                fail(*show,
                     std::make_exception_ptr(Ewin32ScriptError(
                         "Scripted user at form \"" + formName(*form) + "\": no progress for " +
                         std::to_string(watchdogMilliseconds) + " ms, the form still shown")));
            }
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Catches Esc and Enter meant for the show's window or its children before IsDialogMessageW can
// turn them into dialog commands. First the focused control becomes the form's active control, so
// the form can act on it.
bool Twin32Toolkit::Timpl::formKey(Tshow& show, const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.wParam != VK_ESCAPE && message.wParam != VK_RETURN)) {
        return false;
    }
    if (message.hwnd != show.window && !IsChild(show.window, message.hwnd)) {
        return false;
    }
    // An open drop-down list takes Esc and Enter itself.
    HWND focus = GetFocus();
    // A combo box between the focus and the form whose list is open gets the key instead.
    for (HWND w = focus; w != nullptr && w != show.window; w = GetParent(w)) {
        if (dynamic_cast<TComboBox*>(controlOf(w)) != nullptr &&
            SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0) != 0) {
            return false;
        }
    }
    // Walks up from the focus to the first window whose control is a TWinControl; that control
    // becomes active only if it sits on this show's form, and the walk stops there either way.
    for (HWND w = focus; w != nullptr && w != show.window; w = GetParent(w)) {
        if (auto* focused = dynamic_cast<TWinControl*>(controlOf(w))) {
            if (focused->parentForm() == show.form) {
                show.form->setActiveControl(focused);
            }
            break;
        }
    }
    // If the form throws, guarded fails the show and lastActionTaken keeps its earlier value.
    guarded(show.form, [&] {
        show.lastActionTaken = show.form->userPressesKey(
            message.wParam == VK_ESCAPE ? TformKey::escape : TformKey::enter);
    });
    // True even when the form declined the key, so Esc and Enter caught here never reach the
    // focused window.
    return true;
}

// Runs one scripted step and schedules the next; nothing happens without a script, after a
// failure, or once all steps have run.
void Twin32Toolkit::Timpl::takeNextStep(Tshow& show) {
    if (!show.script || show.failure) {
        return;
    }
    const std::vector<Twin32ScriptStep>& steps = *show.script;
    if (show.nextStep >= steps.size()) {
        return;
    }
    // The counter moves before the step runs: with 3 steps, nextStep is already 3 while the last
    // one runs.
    const std::size_t index = show.nextStep++;
    // Steps are counted from 1 in messages: index 0 described as "open" becomes "1 (open)".
    const std::string step = std::to_string(index + 1) + " (" + steps[index].description + ")";
    // Arms the watchdog for this step, or rearms it, restarting the count.
    SetTimer(show.window, watchdogTimer, watchdogMilliseconds, nullptr);
    guarded(show.form, [&] {
        steps[index].act(toolkit, *show.form, step);
        const bool closed = show.ended();
        // After a step, the form may have closed only if that step was the last. Closing during
        // step 2 of 3 blames step 3, and a form still open after step 3 of 3 fails the show.
        if (closed && show.nextStep < steps.size()) {
            throw Ewin32ScriptError("Scripted user at form \"" + formName(*show.form) +
                                    "\", step " + std::to_string(show.nextStep + 1) +
                                    ": the form closed before this step");
        }
        if (!closed && show.nextStep == steps.size()) {
            throw Ewin32ScriptError("Scripted user at form \"" + formName(*show.form) +
                                    "\", after the last step: the form is still shown");
        }
    });
    // The next step comes after the step's pause from a timer, or else from a posted message, so
    // messages the step already queued are handled first.
    if (show.nextStep < steps.size() && !show.failure) {
        if (steps[index].pauseAfter > 0) {
            SetTimer(show.window, resumeTimer, static_cast<UINT>(steps[index].pauseAfter), nullptr);
        } else {
            PostMessageW(show.window, nextStepMessage, 0, 0);
        }
    }
}

// ---- The toolkit

Twin32Toolkit::Twin32Toolkit() : impl(std::make_unique<Timpl>(*this)) {
    // Only one toolkit may exist, because windowProcedure reaches it through one global; the check
    // runs before anything is registered.
    if (registeredToolkit != nullptr) {
        throw EformError("Only one Win32 form toolkit can run at a time");
    }
    impl->measurer = createPlatformTextMeasurer();
    // The common controls of version 6, from the manifest of the module that
    // holds this code (a program's is already active).
    HMODULE module = nullptr;
    // Finds the module holding this code from the address of one of its functions, without taking
    // a reference to it.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&win32DisplayAvailable), &module);
    // A context is made only for a module other than the program's own, and only when that module
    // carries the manifest resource; a program's own manifest already applies.
    if (module != nullptr && module != GetModuleHandleW(nullptr) &&
        FindResourceW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24)) != nullptr) {
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.hModule = module;
        context.lpResourceName = MAKEINTRESOURCEW(2);
        impl->activationContext = CreateActCtxW(&context);
    }
    // Registers the system's standard control classes that buttons, edits and combo boxes use.
    INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    for (const wchar_t* name : {formClass, panelClass, labelClass, imageClass, browserClass}) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Timpl::windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = name;
        // Only forms get double-click messages.
        windowClass.style = name == formClass ? CS_DBLCLKS : 0;
        RegisterClassExW(&windowClass);
    }
    // Registered last, so a throw from the measurer's creation leaves no toolkit registered.
    registeredToolkit = impl.get();
}

Twin32Toolkit::~Twin32Toolkit() {
    // The classes stay registered; from here on, messages to any remaining window go to
    // DefWindowProc.
    registeredToolkit = nullptr;
}

TtextMeasurer& Twin32Toolkit::textMeasurer() {
    return *impl->measurer;
}

// Grows a zero-sized client rectangle, so its negative left and top and its positive right and
// bottom are the frame's thickness per side: -8, -31, 8, 8 gives 8, 31, 8, 8.
TframeExtent Twin32Toolkit::frameExtent(TFormBorderStyle style, TBorderIcons icons) const {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, borderWindowStyle(style, icons), FALSE, formExStyle(style));
    return {static_cast<int>(-frame.left), static_cast<int>(-frame.top),
            static_cast<int>(frame.right), static_cast<int>(frame.bottom)};
}

// The work area, which leaves out the taskbar, or the whole screen when the work area cannot be
// read.
TscreenSize Twin32Toolkit::screenSize() const {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    return {static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top)};
}

// The height of a list-only combo box's selection field for a font, measured once per font key
// from a hidden probe window and then cached; the second parameter is not used. When the probe
// cannot be made, the measurer's line height plus 8 px is returned and not cached.
int Twin32Toolkit::comboBoxHeight(const TFont& font, int) const {
    const auto known = impl->comboBoxHeights.find(Timpl::keyOf(font));
    if (known != impl->comboBoxHeights.end()) {
        return known->second;
    }
    // The selection field that the system makes for the font.
    HWND probe = CreateWindowExW(0, WC_COMBOBOXW, L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr) {
        return impl->measurer->textExtent(font, u"").height + 8;
    }
    SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(impl->fontFor(font)), FALSE);
    RECT rect{};
    GetWindowRect(probe, &rect);
    DestroyWindow(probe);
    const int height = static_cast<int>(rect.bottom - rect.top);
    impl->comboBoxHeights.emplace(Timpl::keyOf(font), height);
    return height;
}

// Records each navigation with whether the location names an existing regular file. A URL or a
// missing path records false, and filesystem errors go into error instead of being thrown. The
// hosted control, if there is one, is then asked to go there.
void Twin32Toolkit::browserNavigates(TWebBrowser& browser, const std::u16string& location) {
    std::error_code error;
    const bool exists = !location.empty() &&
                        std::filesystem::is_regular_file(std::filesystem::path(location), error);
    impl->navigated.push_back({browser.Name(), location, exists});
    if (Twin32BrowserControl* hosted = browserControlOf(browser)) {
        hosted->navigate(location);
    }
}

// Looks up the hosted control by the window the browser has now.
Twin32BrowserControl* Twin32Toolkit::browserControlOf(const TWebBrowser& browser) const {
    return Twin32BrowserControl::of(impl->windowOf(&browser));
}

// Changes are mirrored only while some show runs; outside shows, the next show builds its windows
// from the controls' current state.
void Twin32Toolkit::controlChanged(TControl& control, TcontrolChange change) {
    if (!impl->shows.empty()) {
        impl->mirror(control, change);
    }
}

const std::vector<Twin32Navigation>& Twin32Toolkit::navigations() const {
    return impl->navigated;
}

// Hands the window out as void* for callers that do not use Win32 types; nullptr for a control
// without a window.
void* Twin32Toolkit::windowOf(const TControl& control) const {
    return impl->windowOf(&control);
}

void Twin32Toolkit::runModal(TForm& form) {
    impl->runShow(form, true);
}

void Twin32Toolkit::runMessageLoop(TForm& mainForm) {
    impl->runShow(mainForm, false);
}

// Pushes the show, makes its windows under the window of the show beneath, and runs the message
// loop. On every way out, TendOfShow re-enables the owner, forgets and destroys the form's
// windows, pops the show, reactivates the owner and deactivates the context. Re-enabling the owner
// before the form's window is destroyed lets activation go back to it.
void Twin32Toolkit::Timpl::runShow(TForm& form, bool modal) {
    Tshow show;
    show.form = &form;
    show.modal = modal;
    show.script = toolkit.scriptOf(form, modal);
    ULONG_PTR activation = 0;
    // The guard's destructor deactivates the context with the cookie it got here, on this same
    // thread.
    const bool activated =
        activationContext != INVALID_HANDLE_VALUE && ActivateActCtx(activationContext, &activation);
    HWND ownerWindow = shows.empty() ? nullptr : shows.back()->window;
    shows.push_back(&show);
    struct TendOfShow {
        Timpl& impl;
        Timpl::Tshow& show;
        HWND ownerWindow;
        bool activated;
        ULONG_PTR activation;
        ~TendOfShow() {
            if (ownerWindow != nullptr) {
                EnableWindow(ownerWindow, TRUE);
            }
            if (show.window != nullptr) {
                impl.forget(show.window);
                DestroyWindow(show.window);
            }
            impl.shows.pop_back();
            if (ownerWindow != nullptr) {
                SetActiveWindow(ownerWindow);
            }
            if (activated) {
                DeactivateActCtx(0, activation);
            }
        }
    } endOfShow{*this, show, ownerWindow, activated, activation};

    // The windows are made after the guard exists, so a throw here still pops the show.
    createWindows(form, ownerWindow);
    show.window = windowOf(&form);
    // Only a modal show disables the window beneath it; a main form leaves it usable.
    if (modal && ownerWindow != nullptr) {
        EnableWindow(ownerWindow, FALSE);
    }
    // A main form that is not Visible runs its loop with its window hidden.
    if (modal || form.Visible()) {
        ShowWindow(show.window, SW_SHOWNORMAL);
    }
    if (form.ActiveControl() != nullptr) {
        if (HWND focus = windowOf(form.ActiveControl())) {
            SetFocus(focus);
        }
    }
    UpdateWindow(show.window);
    // An empty script throws here, after the window has been shown; the guard tears the show down.
    if (show.script) {
        if (show.script->empty()) {
            throw Ewin32ScriptError("Scripted user at form \"" + formName(form) +
                                    "\": the script has no steps");
        }
        PostMessageW(show.window, nextStepMessage, 0, 0);
    }
    MSG message;
    // GetMessageW gives 0 on WM_QUIT and -1 on an error. A quit is posted again, so an outer loop
    // also ends, and this loop stops without the show having ended.
    while (!show.ended() && !show.failure) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) {
                PostQuitMessage(static_cast<int>(message.wParam));
            }
            break;
        }
        if (formKey(show, message)) {
            continue;
        }
        // IsDialogMessageW moves the focus with Tab between controls; a message it takes is not
        // dispatched again.
        if (!IsDialogMessageW(show.window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The watchdog stops before the guard destroys the window. A failure is rethrown here, and the
    // guard tears the show down as it leaves.
    KillTimer(show.window, watchdogTimer);
    if (show.failure) {
        std::rethrow_exception(show.failure);
    }
}

// No script by default, so each show waits for real input.
std::optional<std::vector<Twin32ScriptStep>> Twin32Toolkit::scriptOf(TForm&, bool) {
    return std::nullopt;
}

// Feeds a key to formKey as if the loop had received it, addressed to the focused window or else
// to the form. The result is true only when formKey took the key and the form accepted it; a focus
// outside the show's windows makes formKey decline.
bool Twin32Toolkit::sendKey(TForm& form, TformKey key) {
    Timpl::Tshow* show = impl->showOf(&form);
    if (show == nullptr) {
        return false;
    }
    MSG message{};
    message.hwnd = GetFocus() != nullptr ? GetFocus() : show->window;
    message.message = WM_KEYDOWN;
    message.wParam = key == TformKey::escape ? VK_ESCAPE : VK_RETURN;
    // As the message loop receives it.
    show->lastActionTaken = false;
    return impl->formKey(*show, message) && show->lastActionTaken;
}

// The system close command is sent synchronously. DefWindowProc turns it into WM_CLOSE, which
// handle gives to the form, so lastActionTaken is set before SendMessageW returns.
bool Twin32Toolkit::sendClose(TForm& form) {
    Timpl::Tshow* show = impl->showOf(&form);
    if (show == nullptr) {
        return false;
    }
    show->lastActionTaken = false;
    SendMessageW(show->window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return show->lastActionTaken;
}

} // namespace tolvirak
