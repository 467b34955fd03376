/*
 * Implements ownership, parenting, layout, fonts and modal showing for the form classes. Each
 * component's owner keeps it in a list and deletes it when freed; a control finds its toolkit by
 * walking up its owners and reports shown changes to it through notify. A resize flows from
 * setBounds to clientResized, then to each child's parentResized (anchors), then to realign, which
 * stacks alTop children. A form derives its client size from its outer bounds minus the toolkit's
 * frame, and ShowModal hands control to the toolkit's runModal until modalResult is set.
 */
#include "platform/forms/formsU.h"

#include "platform/forms/controlsU.h"

#include <algorithm>

namespace tolvirak {

// ---- TComponent

TComponent::TComponent(TComponent* owner) : owner(owner) {
    // With no owner the creator frees the component; otherwise the owner's list grows in creation
    // order, which is the order FindComponent searches.
    if (owner != nullptr) {
        owner->components.push_back(this);
    }
}

TComponent::~TComponent() {
    while (!components.empty()) {
        TComponent* newest = components.back();
        components.pop_back();
        // Clearing the owner first keeps the child's destructor from searching this list, which
        // has already lost it.
        newest->owner = nullptr;
        delete newest;
    }
    // A component freed on its own leaves its owner's list, so the owner will not delete it a
    // second time.
    if (owner != nullptr) {
        auto& siblings = owner->components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Only directly owned components are searched; with duplicate names the earliest created wins.
TComponent* TComponent::FindComponent(std::string_view componentName) const {
    for (TComponent* component : components) {
        if (component->name == componentName) {
            return component;
        }
    }
    return nullptr;
}

TformToolkit* TComponent::Toolkit() const {
    // Walks the owner chain, not the parent chain; the first component with its own toolkit
    // decides.
    for (const TComponent* component = this; component != nullptr; component = component->owner) {
        if (component->toolkit != nullptr) {
            return component->toolkit;
        }
    }
    return nullptr;
}

// ---- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // Taking the control off its parent keeps a freed control out of the parent's children.
    setParent(nullptr);
}

TformToolkit& TControl::requireToolkit() const {
    TformToolkit* toolkit = Toolkit();
    if (toolkit == nullptr) {
        throw EformError("Control \"" + Name() + "\" belongs to no form toolkit");
    }
    return *toolkit;
}

void TControl::notify(TcontrolChange change) {
    // Without a toolkit the change is dropped, so controls can be built and changed before they
    // are owned by a form.
    if (TformToolkit* toolkit = Toolkit()) {
        toolkit->controlChanged(*this, change);
    }
}

void TControl::setParent(TWinControl* value) {
    // Putting a control on the same parent again does nothing, so it is never listed twice.
    if (value == parent) {
        return;
    }
    if (parent != nullptr) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent = value;
    if (parent != nullptr) {
        parent->children.push_back(this);
        if (parentFont) {
            parentFontChanged(parent->Font());
        }
        if (align != TAlign::alNone) {
            parent->realign();
        }
    }
    notify(TcontrolChange::other);
}

TForm* TControl::parentForm() const {
    const TControl* control = this;
    // Climbs parents to the root; a root that is not a TForm, such as a panel on nothing, gives
    // nullptr.
    while (control->parent != nullptr) {
        control = control->parent;
    }
    return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

void TControl::setBounds(int newLeft, int newTop, int newWidth, int newHeight) {
    if (newLeft == left && newTop == top && newWidth == width && newHeight == height) {
        return;
    }
    const bool sizeChanged = newWidth != width || newHeight != height;
    left = newLeft;
    top = newTop;
    width = newWidth;
    height = newHeight;
    notify(TcontrolChange::bounds);
    // Only a size change of an aligned control lays the parent out again; a move alone does not.
    if (sizeChanged && align != TAlign::alNone && parent != nullptr) {
        parent->realign();
    }
}

void TControl::setVisible(bool value) {
    if (visible != value) {
        visible = value;
        notify(TcontrolChange::visibility);
    }
}

void TControl::setEnabled(bool value) {
    if (enabled != value) {
        enabled = value;
        notify(TcontrolChange::state);
    }
}

void TControl::takeFocusFromUser() {
    // Only window controls take the focus; on other controls a click leaves ActiveControl as it
    // was.
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
        if (TForm* form = parentForm()) {
            form->setActiveControl(self);
        }
    }
}

bool TControl::canBeReached() const {
    // A control on a hidden or disabled panel cannot be reached even when its own Visible and
    // Enabled are true.
    for (const TControl* control = this; control != nullptr; control = control->parent) {
        if (!control->visible || !control->enabled) {
            return false;
        }
    }
    return true;
}

void TControl::setFont(const TFont& value) {
    // Any explicit font, even one equal to the current font, stops the control from following
    // later parent font changes.
    parentFont = false;
    if (font == value) {
        return;
    }
    font = value;
    fontChanged();
    notify(TcontrolChange::font);
}

void TControl::setFontSize(int size) {
    // Goes through setFont, so changing one part also turns ParentFont off.
    TFont changed = font;
    changed.Size = size;
    setFont(changed);
}

void TControl::setFontName(std::u16string value) {
    TFont changed = font;
    changed.Name = std::move(value);
    setFont(changed);
}

void TControl::setFontColor(TColor value) {
    TFont changed = font;
    changed.Color = value;
    setFont(changed);
}

void TControl::parentFontChanged(const TFont& parentsFont) {
    if (font == parentsFont) {
        return;
    }
    font = parentsFont;
    // Unlike setFont, ParentFont stays on; fontChanged runs before notify, so children get the new
    // font before the toolkit hears of this one.
    fontChanged();
    notify(TcontrolChange::font);
}

void TControl::setAlign(TAlign value) {
    align = value;
    if (parent != nullptr) {
        parent->realign();
    }
}

void TControl::parentResized(int widthChange, int heightChange) {
    // Aligned controls are placed by realign and ignore their anchors.
    if (align != TAlign::alNone) {
        return;
    }
    int newLeft = left;
    int newWidth = width;
    // With left and right anchored, a parent 20 pixels wider turns width 100 into 120; with right
    // alone, left 50 becomes 70; without right nothing moves.
    if (anchors.akRight) {
        if (anchors.akLeft) {
            newWidth += widthChange;
        } else {
            newLeft += widthChange;
        }
    }
    int newTop = top;
    int newHeight = height;
    if (anchors.akBottom) {
        if (anchors.akTop) {
            newHeight += heightChange;
        } else {
            newTop += heightChange;
        }
    }
    setBounds(newLeft, newTop, newWidth, newHeight);
}

// ---- TWinControl

TWinControl::~TWinControl() {
    // The children may outlive this part of the object while the owner frees
    // its components: take them off first.
    while (!children.empty()) {
        // setParent(nullptr) erases the child from children, so the loop ends once every child is
        // off.
        children.back()->setParent(nullptr);
    }
}

void TWinControl::setBounds(int newLeft, int newTop, int newWidth, int newHeight) {
    // Client sizes are read before and after because ClientWidth and ClientHeight are virtual.
    const int oldClientWidth = ClientWidth();
    const int oldClientHeight = ClientHeight();
    TControl::setBounds(newLeft, newTop, newWidth, newHeight);
    clientResized(ClientWidth() - oldClientWidth, ClientHeight() - oldClientHeight);
}

void TWinControl::clientResized(int widthChange, int heightChange) {
    if (widthChange == 0 && heightChange == 0) {
        return;
    }
    // A copy keeps the loop valid if a child's resize changes the children list.
    const std::vector<TControl*> current = children;
    for (TControl* child : current) {
        child->parentResized(widthChange, heightChange);
    }
    realign();
}

void TWinControl::realign() {
    // A child resized below calls realign on this parent again; the flag stops that recursion.
    if (aligning) {
        return;
    }
    aligning = true;
    int nextTop = 0;
    const std::vector<TControl*> current = children;
    for (TControl* child : current) {
        if (child->Align() == TAlign::alTop && child->Visible()) {
            // Visible alTop children 20 and 30 high on a 200-wide client go to (0,0,200,20) and
            // (0,20,200,30); hidden ones take no room.
            child->setBounds(0, nextTop, ClientWidth(), child->Height());
            nextTop += child->Height();
        }
    }
    aligning = false;
}

void TWinControl::fontChanged() {
    const std::vector<TControl*> current = children;
    for (TControl* child : current) {
        if (child->ParentFont()) {
            child->parentFontChanged(Font());
        }
    }
}

// ---- TForm

TForm::TForm(TComponent* owner, TformToolkit& toolkit) : TWinControl(owner) {
    // The toolkit comes first, because setColor and setFont notify through it.
    setToolkit(&toolkit);
    setColor(clBtnFace);
    TFont designFont;
    setFont(designFont);
    // Forms start hidden until Show or ShowModal.
    setVisible(false);
}

void TForm::afterConstruction() {
    // OnResize is raised only once created is set, so resizes made while a derived form lays out
    // its controls raise none.
    created = true;
    if (OnCreate) {
        OnCreate(this);
    }
}

void TForm::setCaption(std::u16string value) {
    caption = std::move(value);
    notify(TcontrolChange::text);
}

void TForm::setClientSize(int newClientWidth, int newClientHeight) {
    // With a frame of 3, 22, 3 and 3 pixels, a 300 by 200 client gives 306 by 225 outside.
    const TframeExtent frame = requireToolkit().frameExtent(borderStyle, borderIcons);
    setBounds(Left(), Top(), newClientWidth + frame.left + frame.right,
              newClientHeight + frame.top + frame.bottom);
}

void TForm::setBounds(int newLeft, int newTop, int newWidth, int newHeight) {
    const TframeExtent frame = requireToolkit().frameExtent(borderStyle, borderIcons);
    const int newClientWidth = newWidth - frame.left - frame.right;
    const int newClientHeight = newHeight - frame.top - frame.bottom;
    // The change is measured against the stored client size, which is updated before the children
    // are resized.
    const int widthChange = newClientWidth - clientWidth;
    const int heightChange = newClientHeight - clientHeight;
    clientWidth = newClientWidth;
    clientHeight = newClientHeight;
    TControl::setBounds(newLeft, newTop, newWidth, newHeight);
    clientResized(widthChange, heightChange);
    // A move that keeps the client size raises no OnResize.
    if (created && (widthChange != 0 || heightChange != 0) && OnResize) {
        OnResize(this);
    }
}

void TForm::applyFrame() {
    // The client area is what the form is designed by; the outer size follows.
    setClientSize(clientWidth, clientHeight);
}

void TForm::setBorderStyle(TFormBorderStyle value) {
    borderStyle = value;
    applyFrame();
}

void TForm::setBorderIcons(TBorderIcons value) {
    borderIcons = value;
    applyFrame();
}

bool TForm::hasCloseBox() const {
    // bsNone has no close box whatever the icons say.
    return borderStyle != TFormBorderStyle::bsNone && borderIcons.biSystemMenu;
}

void TForm::setActiveControl(TWinControl* control) {
    // nullptr clears the focus; a control on another form is refused.
    if (control != nullptr && control->parentForm() != this) {
        throw EformError("Control \"" + control->Name() + "\" is not on form \"" + Name() + "\"");
    }
    activeControl = control;
}

void TForm::placeOnScreen() {
    if (position == TPosition::poScreenCenter) {
        const TscreenSize screen = requireToolkit().screenSize();
        // On a 1024 by 768 work area a 306 by 225 form goes to 359, 271 (integer halves); the size
        // is kept, so no client resize or OnResize follows.
        TControl::setBounds((screen.width - Width()) / 2, (screen.height - Height()) / 2, Width(),
                            Height());
    }
}

TModalResult TForm::ShowModal() {
    if (modal) {
        throw EformError("Form \"" + Name() + "\" is already shown modally");
    }
    TformToolkit& toolkit = requireToolkit();
    // Reset so a result left from an earlier show does not end this one at once.
    modalResult = mrNone;
    placeOnScreen();
    modal = true;
    setVisible(true);
    struct TendOfShow {
        TForm& form;
        // Runs on a normal return and when runModal throws, hiding the form and clearing modal
        // either way.
        ~TendOfShow() {
            form.setVisible(false);
            form.modal = false;
        }
    } endOfShow{*this};
    toolkit.runModal(*this);
    return modalResult;
}

void TForm::Show() {
    // Only a hidden form is placed again; Show on a visible form leaves it where it is.
    if (!Visible()) {
        placeOnScreen();
    }
    wasClosed = false;
    setVisible(true);
}

void TForm::Close() {
    if (modal) {
        // A modal form is not hidden here: mrCancel ends the toolkit's loop, and ShowModal's guard
        // hides it.
        modalResult = mrCancel;
        return;
    }
    wasClosed = true;
    setVisible(false);
}

bool TForm::userCloses() {
    // False when the form is neither shown modally nor visible, or has no close box.
    if (!(modal || Visible()) || !hasCloseBox()) {
        return false;
    }
    Close();
    return true;
}

namespace {

// The first reachable button on the form for which wanted holds, in the
// order the controls were put on.
TButton* findButton(const TWinControl& container, bool (TButton::*wanted)() const) {
    for (int i = 0; i < container.ControlCount(); ++i) {
        TControl* control = container.Controls(i);
        // Buttons are tested before containers, so a button's own children are never searched;
        // other containers are searched depth first at their place in the order.
        if (auto* button = dynamic_cast<TButton*>(control)) {
            if ((button->*wanted)() && button->canBeReached()) {
                return button;
            }
        } else if (auto* inner = dynamic_cast<TWinControl*>(control)) {
            if (TButton* found = findButton(*inner, wanted)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

bool TForm::userPressesKey(TformKey key) {
    // Enter and Esc act only during a modal show.
    if (!modal) {
        return false;
    }
    TButton* button = nullptr;
    if (key == TformKey::escape) {
        button = findButton(*this, &TButton::Cancel);
    } else {
        // Enter prefers the focused control when it is a reachable button, else the first
        // reachable default button.
        button = dynamic_cast<TButton*>(activeControl);
        if (button == nullptr || !button->canBeReached()) {
            button = findButton(*this, &TButton::Default);
        }
    }
    return button != nullptr && button->userClicks();
}

bool TForm::userResizes(int newClientWidth, int newClientHeight) {
    // Only a modal form with the bsSizeable border can be resized by its user.
    if (!modal || !isResizable()) {
        return false;
    }
    setClientSize(newClientWidth, newClientHeight);
    return true;
}

// ---- TformToolkit

void TformToolkit::runMessageLoop(TForm& mainForm) {
    throw EformError("This form toolkit runs no program's main form (\"" + mainForm.Name() + "\")");
}

// ---- TApplication

TApplication::TApplication(TformToolkit& toolkit) : TComponent(nullptr), toolkit(toolkit) {
    setToolkit(&toolkit);
}

void TApplication::adopt(TForm& form) {
    // Only the first adopted form becomes the main form; MainFormOnTaskbar is copied now, so
    // changing it later leaves that form as it is.
    if (mainForm == nullptr) {
        mainForm = &form;
        form.setShowInTaskbar(mainFormOnTaskbar);
    }
}

void TApplication::Run() {
    if (mainForm == nullptr) {
        throw EformError("The application has no main form to run");
    }
    // The form is shown first because runMessageLoop expects the main form already shown.
    mainForm->Show();
    toolkit.runMessageLoop(*mainForm);
}

} // namespace tolvirak
