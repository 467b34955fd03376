/*
 * Implements the Word object model interfaces (application, documents, ranges, selection, command
 * bars) by late binding through IDispatch. Each Tcom class holds one TwordObject. On every call,
 * TwordObject looks the member's DISPID up by name, builds DISPPARAMS, calls Invoke and converts
 * the answer with VariantChangeType. Objects that Word answers are wrapped in new Tcom instances
 * through objectAs, requiredAs or rangeOf, so each navigation yields fresh wrappers holding their
 * own references. Every failure, from an unknown name to a Word exception or an unconvertible
 * answer, is thrown as EwordCallRefused carrying the model's member name.
 */
#include "word/com/wordDispatchU.h"

#include "platform/com/comU.h"
#include "platform/text/textU.h"
#include "word/com/wordEventsU.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace tolvirak {

using dispatch::TcomRef;
using dispatch::Tvariant;

namespace {

using dispatch::argumentsOf;
using dispatch::Targuments;

// Each optional parameter still takes its position in the argument list. An unset value becomes
// Tvariant::missing() rather than being dropped, so the arguments after it keep their places.
Tvariant optionalOf(const std::optional<int>& value) {
    return value ? Tvariant::integer(*value) : Tvariant::missing();
}
Tvariant optionalOf(const std::optional<bool>& value) {
    return value ? Tvariant::boolean(*value) : Tvariant::missing();
}
Tvariant optionalOf(const std::optional<std::u16string>& value) {
    return value ? Tvariant::text(*value) : Tvariant::missing();
}

// Used only in error texts; DISPATCH_METHOD and any other kind read as call.
const char* kindName(WORD kind) {
    switch (kind) {
    case DISPATCH_PROPERTYGET: return "get";
    case DISPATCH_PROPERTYPUT: return "put";
    default: return "call";
    }
}

// One of Word's objects, whose members are called by name. member is the
// model's name of the call ("Range.setStart"), word Word's ("Start").
class TwordObject {
public:
    // objectName prefixes Word's member names in error texts, giving for example Range.Start
    // (get).
    TwordObject(TcomRef<IDispatch> object, const char* objectName)
        : object(std::move(object)), objectName(objectName) {}

    // Returns a borrowed pointer; the reference stays with this object.
    IDispatch* dispatch() const { return object.get(); }

    // Here arguments are the property's indexes, as for CommandBarComboBox.List.
    Tvariant get(const char* member, const char16_t* word, Targuments arguments = {}) {
        return invoke(member, DISPATCH_PROPERTYGET, {word}, arguments);
    }
    // The value becomes the only argument, and invoke marks it with DISPID_PROPERTYPUT, as
    // IDispatch requires for a property assignment.
    void put(const char* member, const char16_t* word, Tvariant value) {
        Targuments arguments = argumentsOf(std::move(value));
        invoke(member, DISPATCH_PROPERTYPUT, {word}, arguments);
    }
    Tvariant call(const char* member, const char16_t* word, Targuments arguments = {}) {
        return invoke(member, DISPATCH_METHOD, {word}, arguments);
    }
    // A method whose arguments are passed by name (names[i] for arguments[i]).
    Tvariant callNamed(const char* member, const char16_t* word,
                       const std::vector<const char16_t*>& names, Targuments arguments) {
        // all begins with the member's name, followed by the parameter names, which is the order
        // in which GetIDsOfNames returns their DISPIDs. names needs exactly one entry per
        // argument, because invoke reads ids up to index arguments.size().
        std::vector<const char16_t*> all{word};
        all.insert(all.end(), names.begin(), names.end());
        return invoke(member, DISPATCH_METHOD, all, arguments);
    }
    // A method whose arguments are passed by reference, as Word's
    // VARIANT* parameters take them.
    Tvariant callByReference(const char* member, const char16_t* word, Targuments arguments) {
        // Each argument is sent as a VT_BYREF | VT_VARIANT pointing into arguments. Because invoke
        // takes arguments by reference, they outlive the Invoke call.
        return invoke(member, DISPATCH_METHOD, {word}, arguments, true);
    }

    // Each conversion accepts any variant type that VariantChangeType can turn into the wanted
    // one, and throws otherwise.
    int integer(const char* member, Tvariant value) { return as(member, value, VT_I4).get().lVal; }
    bool boolean(const char* member, Tvariant value) {
        // Any value other than VARIANT_FALSE counts as true.
        return as(member, value, VT_BOOL).get().boolVal != VARIANT_FALSE;
    }
    float single(const char* member, Tvariant value) {
        return as(member, value, VT_R4).get().fltVal;
    }
    std::u16string text(const char* member, Tvariant value) {
        return dispatch::textOf(as(member, value, VT_BSTR).get().bstrVal);
    }
    // Null for Nothing.
    TcomRef<IDispatch> objectOf(const char* member, Tvariant value) {
        // Empty, null and null-pointer objects all mean Nothing. A non-null VT_UNKNOWN is
        // converted to VT_DISPATCH before it is kept.
        const VARTYPE type = value.get().vt;
        if (type == VT_EMPTY || type == VT_NULL) return {};
        if ((type == VT_DISPATCH || type == VT_UNKNOWN) && value.get().punkVal == nullptr) {
            return {};
        }
        Tvariant object = as(member, value, VT_DISPATCH);
        // std::exchange empties the converted variant's pointer, so its one reference passes to
        // the TcomRef instead of staying with the variant.
        return TcomRef<IDispatch>::adopt(std::exchange(object.get().pdispVal, nullptr));
    }

    // Every failure in this file ends here. Because it is noreturn, callers such as requiredAs and
    // setFormattedText can go on as if the check had passed.
    [[noreturn]] void refuse(const char* member, const std::string& why) const {
        throw EwordCallRefused(member, why);
    }

private:
    std::string wordMember(const char16_t* word, WORD kind) const {
        return objectName + "." + encodeUtf8(word) + " (" + kindName(kind) + ")";
    }

    // The answer is converted into a new variant and value keeps its original type, so the error
    // can quote the vt Word gave.
    Tvariant as(const char* member, Tvariant& value, VARTYPE type) {
        Tvariant converted;
        const HRESULT result = VariantChangeType(&converted.get(), &value.get(), 0, type);
        if (FAILED(result)) {
            refuse(member, "Word answered a value of variant type " +
                               std::to_string(value.get().vt) + " where " + std::to_string(type) +
                               " was expected (HRESULT " + hresultText(result) + ")");
        }
        return converted;
    }

    // names[0] is the member; any further names are parameter names from callNamed. One
    // GetIDsOfNames call maps all of them, with ids[0] for the member.
    Tvariant invoke(const char* member, WORD kind, const std::vector<const char16_t*>& names,
                    Targuments& arguments, bool byReference = false) {
        std::vector<LPOLESTR> nameList;
        for (const auto* name : names)
            nameList.push_back(const_cast<LPOLESTR>(reinterpret_cast<LPCOLESTR>(name)));
        std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
        const HRESULT found =
            object->GetIDsOfNames(IID_NULL, nameList.data(), static_cast<UINT>(nameList.size()),
                                  LOCALE_USER_DEFAULT, ids.data());
        if (FAILED(found)) {
            refuse(member, wordMember(names[0], kind) + ": Word knows no such name (HRESULT " +
                               hresultText(found) + ")");
        }

        // rgvarg holds the arguments last first; by reference, each points
        // at the VARIANT that holds its value.
        const std::size_t count = arguments.size();
        // rgvarg runs in reverse: for Range(start, end), passed holds end first, then start.
        std::vector<VARIANT> passed(count);
        for (std::size_t i = 0; i < count; ++i) {
            VARIANT& slot = passed[count - 1 - i];
            if (byReference) {
                VariantInit(&slot);
                slot.vt = VT_BYREF | VT_VARIANT;
                slot.pvarVal = &arguments[i].get();
            } else {
                slot = arguments[i].get(); // a shallow copy: arguments keep ownership
            }
        }
        std::vector<DISPID> named;
        // For a put, the one argument is named DISPID_PROPERTYPUT. For named calls,
        // rgdispidNamedArgs follows rgvarg's reversed order: passed[i] holds arguments[count - 1 -
        // i], whose name is names[count - i], so its DISPID is ids[count - i]. With one argument
        // named Tag, named is {ids[1]}.
        if (kind == DISPATCH_PROPERTYPUT) {
            named.push_back(DISPID_PROPERTYPUT);
        } else if (names.size() > 1) {
            for (std::size_t i = 0; i < count; ++i)
                named.push_back(ids[count - i]);
        }
        // With no named arguments, the pointer is null and the count zero, so every argument is
        // positional.
        DISPPARAMS parameters{passed.data(), named.empty() ? nullptr : named.data(),
                              static_cast<UINT>(count), static_cast<UINT>(named.size())};
        Tvariant result;
        dispatch::TexceptionInfo exception;
        UINT badArgument = 0;
        const HRESULT called = object->Invoke(
            ids[0], IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
            kind == DISPATCH_PROPERTYPUT ? nullptr : result.out(), &exception.info, &badArgument);
        if (FAILED(called)) {
            std::string why = wordMember(names[0], kind) + " failed";
            if (called == DISP_E_EXCEPTION) {
                auto& info = exception.info;
                // EXCEPINFO may be filled in lazily, so the callback runs before the description
                // and codes are read.
                if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
                if (info.bstrDescription != nullptr)
                    why += ": " + encodeUtf8(dispatch::textOf(info.bstrDescription));
                // scode is preferred; wCode is used only when scode is zero.
                const HRESULT code = info.scode != 0 ? info.scode : info.wCode;
                why += " (error " + hresultText(code) + ")";
            } else if (called == DISP_E_TYPEMISMATCH || called == DISP_E_PARAMNOTFOUND) {
                // puArgErr counts in rgvarg's reversed order, so count - badArgument gives the
                // model's one-based position. With two arguments, badArgument 0 is argument 2.
                why += " at argument " + std::to_string(count - badArgument);
            }
            refuse(member, why + ", HRESULT " + hresultText(called));
        }
        return result;
    }

    // Each TwordObject holds its own reference to its Word object for as long as it lives.
    TcomRef<IDispatch> object;
    std::string objectName;
};

// The object Word answered as the model's object; null for Nothing.
template <typename Tcom>
std::shared_ptr<Tcom> objectAs(TwordObject& owner, const char* member, Tvariant value) {
    auto object = owner.objectOf(member, std::move(value));
    if (!object) return nullptr;
    return std::make_shared<Tcom>(std::move(object));
}

// The same, where Word must answer an object.
template <typename Tcom>
std::shared_ptr<Tcom> requiredAs(TwordObject& owner, const char* member, Tvariant value) {
    // Nothing is refused with a message naming the member, so the result is never null.
    auto made = objectAs<Tcom>(owner, member, std::move(value));
    if (made == nullptr) owner.refuse(member, "Word answered Nothing");
    return made;
}

class TcomFont : public TWordFont {
public:
    explicit TcomFont(TcomRef<IDispatch> font) : font(std::move(font), "Font") {}
    std::u16string Name() override {
        return font.text("Font.Name", font.get("Font.Name", u"Name"));
    }
    void setName(const std::u16string& name) override {
        font.put("Font.setName", u"Name", Tvariant::text(name));
    }
    float Size() override { return font.single("Font.Size", font.get("Font.Size", u"Size")); }
    void Grow() override { font.call("Font.Grow", u"Grow"); }

private:
    TwordObject font;
};

// TcomWords::Item returns ranges before TcomRange is defined, so rangeOf is declared here and
// defined after TcomRange.
class TcomRange;

std::shared_ptr<TWordRange> rangeOf(TwordObject& owner, const char* member, Tvariant value);

class TcomWords : public TWordWords {
public:
    explicit TcomWords(TcomRef<IDispatch> words) : words(std::move(words), "Words") {}
    int Count() override {
        return words.integer("Words.Count", words.get("Words.Count", u"Count"));
    }
    // The index goes to Word unchanged, and the answer must be a range.
    std::shared_ptr<TWordRange> Item(int index) override {
        return rangeOf(words, "Words.Item",
                       words.call("Words.Item", u"Item", argumentsOf(Tvariant::integer(index))));
    }

private:
    TwordObject words;
};

class TcomRange : public TWordRange {
public:
    explicit TcomRange(TcomRef<IDispatch> range) : range(std::move(range), "Range") {}

    IDispatch* dispatch() const { return range.dispatch(); }

    std::u16string Text() override {
        return range.text("Range.Text", range.get("Range.Text", u"Text"));
    }
    void setText(const std::u16string& text) override {
        range.put("Range.setText", u"Text", Tvariant::text(text));
    }
    int Start() override {
        return range.integer("Range.Start", range.get("Range.Start", u"Start"));
    }
    void setStart(int position) override {
        range.put("Range.setStart", u"Start", Tvariant::integer(position));
    }
    int End() override { return range.integer("Range.End", range.get("Range.End", u"End")); }
    void setEnd(int position) override {
        range.put("Range.setEnd", u"End", Tvariant::integer(position));
    }
    int Expand(int unit) override {
        return range.integer("Range.Expand", range.call("Range.Expand", u"Expand",
                                                        argumentsOf(Tvariant::integer(unit))));
    }
    void Select() override { range.call("Range.Select", u"Select"); }
    // Words and Font must be objects; Nothing is refused.
    std::shared_ptr<TWordWords> Words() override {
        return requiredAs<TcomWords>(range, "Range.Words", range.get("Range.Words", u"Words"));
    }
    std::shared_ptr<TWordFont> Font() override {
        return requiredAs<TcomFont>(range, "Range.Font", range.get("Range.Font", u"Font"));
    }
    std::shared_ptr<TWordRange> FormattedText() override {
        return rangeOf(range, "Range.FormattedText",
                       range.get("Range.FormattedText", u"FormattedText"));
    }
    void setFormattedText(const std::shared_ptr<TWordRange>& text) override {
        // Only ranges made here carry an IDispatch to pass back. Any other TWordRange is refused
        // before Word is called.
        const auto* other = dynamic_cast<const TcomRange*>(text.get());
        if (other == nullptr)
            range.refuse("Range.setFormattedText", "the text is no range of Word's");
        range.put("Range.setFormattedText", u"FormattedText", Tvariant::object(other->dispatch()));
    }

private:
    TwordObject range;
};

std::shared_ptr<TWordRange> rangeOf(TwordObject& owner, const char* member, Tvariant value) {
    return requiredAs<TcomRange>(owner, member, std::move(value));
}

class TcomDocument : public TWordDocument {
public:
    explicit TcomDocument(TcomRef<IDispatch> document)
        : document(std::move(document), "Document") {}

    std::u16string FullName() override {
        return document.text("Document.FullName", document.get("Document.FullName", u"FullName"));
    }
    int SaveFormat() override {
        return document.integer("Document.SaveFormat",
                                document.get("Document.SaveFormat", u"SaveFormat"));
    }
    std::shared_ptr<TWordRange> Range(int start, int end) override {
        // Start and end are passed positionally, in that order, and Word must answer a range.
        return rangeOf(
            document, "Document.Range",
            document.call("Document.Range", u"Range",
                          argumentsOf(Tvariant::integer(start), Tvariant::integer(end))));
    }
    void SaveAs(const std::optional<std::u16string>& FileName, const std::optional<int>& FileFormat,
                const std::optional<bool>& LockComments,
                const std::optional<std::u16string>& Password,
                const std::optional<bool>& AddToRecentFiles,
                const std::optional<std::u16string>& WritePassword,
                const std::optional<bool>& ReadOnlyRecommended,
                const std::optional<bool>& EmbedTrueTypeFonts,
                const std::optional<bool>& SaveNativePictureFormat,
                const std::optional<bool>& SaveFormsData,
                const std::optional<bool>& SaveAsAOCELetter) override {
        // All eleven parameters go by reference, in Word's positional order. Unset ones are passed
        // as missing, so only the given values reach Word.
        document.callByReference(
            "Document.SaveAs", u"SaveAs",
            argumentsOf(optionalOf(FileName), optionalOf(FileFormat), optionalOf(LockComments),
                        optionalOf(Password), optionalOf(AddToRecentFiles),
                        optionalOf(WritePassword), optionalOf(ReadOnlyRecommended),
                        optionalOf(EmbedTrueTypeFonts), optionalOf(SaveNativePictureFormat),
                        optionalOf(SaveFormsData), optionalOf(SaveAsAOCELetter)));
    }
    void SendMail() override { document.call("Document.SendMail", u"SendMail"); }
    void Close(const std::optional<int>& SaveChanges, const std::optional<int>& OriginalFormat,
               const std::optional<bool>& RouteDocument) override {
        // The same scheme as SaveAs: three positional slots passed by reference, each either a
        // value or missing.
        document.callByReference("Document.Close", u"Close",
                                 argumentsOf(optionalOf(SaveChanges), optionalOf(OriginalFormat),
                                             optionalOf(RouteDocument)));
    }

private:
    TwordObject document;
};

class TcomSelection : public TWordSelection {
public:
    explicit TcomSelection(TcomRef<IDispatch> selection)
        : selection(std::move(selection), "Selection") {}

    void setText(const std::u16string& text) override {
        selection.put("Selection.setText", u"Text", Tvariant::text(text));
    }
    int Start() override {
        return selection.integer("Selection.Start", selection.get("Selection.Start", u"Start"));
    }
    void setStart(int position) override {
        selection.put("Selection.setStart", u"Start", Tvariant::integer(position));
    }
    int End() override {
        return selection.integer("Selection.End", selection.get("Selection.End", u"End"));
    }
    void setEnd(int position) override {
        selection.put("Selection.setEnd", u"End", Tvariant::integer(position));
    }
    std::shared_ptr<TWordRange> Range() override {
        return rangeOf(selection, "Selection.Range", selection.get("Selection.Range", u"Range"));
    }
    // Unlike Range, the document may be Nothing, which gives null.
    std::shared_ptr<TWordDocument> Document() override {
        return objectAs<TcomDocument>(selection, "Selection.Document",
                                      selection.get("Selection.Document", u"Document"));
    }
    int StoryType() override {
        return selection.integer("Selection.StoryType",
                                 selection.get("Selection.StoryType", u"StoryType"));
    }
    void SetRange(int start, int end) override {
        // Start and end go positionally in that order; Word's answer is not read.
        selection.call("Selection.SetRange", u"SetRange",
                       argumentsOf(Tvariant::integer(start), Tvariant::integer(end)));
    }
    void Collapse(int direction) override {
        selection.call("Selection.Collapse", u"Collapse",
                       argumentsOf(Tvariant::integer(direction)));
    }
    int Expand(int unit) override {
        return selection.integer(
            "Selection.Expand",
            selection.call("Selection.Expand", u"Expand", argumentsOf(Tvariant::integer(unit))));
    }
    void RtlRun() override { selection.call("Selection.RtlRun", u"RtlRun"); }
    void LtrRun() override { selection.call("Selection.LtrRun", u"LtrRun"); }
    void RtlPara() override { selection.call("Selection.RtlPara", u"RtlPara"); }
    void LtrPara() override { selection.call("Selection.LtrPara", u"LtrPara"); }

private:
    TwordObject selection;
};

// The selection that an event passes (Sel), as the model's; null for Nothing.
std::shared_ptr<TWordSelection> selectionOf(const VARIANT* argument) {
    // Accepts the selection directly as VT_DISPATCH or through a pointer as VT_BYREF |
    // VT_DISPATCH. Any other type, or a null pointer, gives null.
    if (argument == nullptr) return nullptr;
    IDispatch* object = nullptr;
    if (argument->vt == VT_DISPATCH) object = argument->pdispVal;
    if (argument->vt == (VT_BYREF | VT_DISPATCH) && argument->ppdispVal != nullptr)
        object = *argument->ppdispVal;
    if (object == nullptr) return nullptr;
    // Taken with share rather than adopt, since the event's VARIANT is not emptied here, unlike
    // the converted variant in objectOf.
    return std::make_shared<TcomSelection>(TcomRef<IDispatch>::share(object));
}

class TcomDocuments : public TWordDocuments {
public:
    explicit TcomDocuments(TcomRef<IDispatch> documents)
        : documents(std::move(documents), "Documents") {}

    std::shared_ptr<TWordDocument> Add(const std::optional<std::u16string>& Template,
                                       const std::optional<bool>& NewTemplate,
                                       const std::optional<int>& DocumentType,
                                       const std::optional<bool>& Visible) override {
        const char* member = "Documents.Add";
        // Each of the four parameters takes its slot by reference, and Word must answer a
        // document.
        return requiredAs<TcomDocument>(
            documents, member,
            documents.callByReference(member, u"Add",
                                      argumentsOf(optionalOf(Template), optionalOf(NewTemplate),
                                                  optionalOf(DocumentType), optionalOf(Visible))));
    }

private:
    TwordObject documents;
};

class TcomSystem : public TWordSystem {
public:
    explicit TcomSystem(TcomRef<IDispatch> system) : system(std::move(system), "System") {}
    void setCursor(int cursor) override {
        system.put("System.setCursor", u"Cursor", Tvariant::integer(cursor));
    }

private:
    TwordObject system;
};

class TcomFontNames : public TWordFontNames {
public:
    explicit TcomFontNames(TcomRef<IDispatch> names) : names(std::move(names), "FontNames") {}
    int Count() override {
        return names.integer("FontNames.Count", names.get("FontNames.Count", u"Count"));
    }
    std::u16string Item(int index) override {
        // Each name is fetched with its own Item call and read as text.
        return names.text("FontNames.Item", names.call("FontNames.Item", u"Item",
                                                       argumentsOf(Tvariant::integer(index))));
    }

private:
    TwordObject names;
};

// A picture of the pixels for CommandBarButton.Picture.
TcomRef<IDispatch> pictureOf(int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Any std::exception from building the picture becomes EwordCallRefused, named after
    // setPicture, so callers meet a single error type.
    try {
        return dispatch::pictureOf(width, height, pixels);
    } catch (const std::exception& error) {
        throw EwordCallRefused("CommandBarButton.setPicture", error.what());
    }
}

class TcomCommandBarControl : public TWordCommandBarControl {
public:
    // One wrapper serves every control kind: button and combo box members are called on the same
    // object. Their error texts carry the kind's name, so a call on the wrong kind of control can
    // be traced.
    explicit TcomCommandBarControl(TcomRef<IDispatch> control)
        : control(std::move(control), "CommandBarControl") {}

    int Type() override { return integer("CommandBarControl.Type", u"Type"); }
    std::u16string Caption() override { return text("CommandBarControl.Caption", u"Caption"); }
    void setCaption(const std::u16string& caption) override {
        control.put("CommandBarControl.setCaption", u"Caption", Tvariant::text(caption));
    }
    std::u16string TooltipText() override {
        return text("CommandBarControl.TooltipText", u"TooltipText");
    }
    void setTooltipText(const std::u16string& tip) override {
        control.put("CommandBarControl.setTooltipText", u"TooltipText", Tvariant::text(tip));
    }
    std::u16string Tag() override { return text("CommandBarControl.Tag", u"Tag"); }
    void setTag(const std::u16string& tag) override {
        control.put("CommandBarControl.setTag", u"Tag", Tvariant::text(tag));
    }
    int Style() override { return integer("CommandBarButton.Style", u"Style"); }
    void setStyle(int style) override {
        control.put("CommandBarButton.setStyle", u"Style", Tvariant::integer(style));
    }
    void setPicture(int width, int height, const std::vector<std::uint32_t>& pixels) override {
        const auto picture = pictureOf(width, height, pixels);
        // picture holds its reference until put has returned.
        control.put("CommandBarButton.setPicture", u"Picture", Tvariant::object(picture.get()));
    }
    bool Enabled() override {
        return control.boolean("CommandBarControl.Enabled",
                               control.get("CommandBarControl.Enabled", u"Enabled"));
    }
    void setEnabled(bool enabled) override {
        control.put("CommandBarControl.setEnabled", u"Enabled", Tvariant::boolean(enabled));
    }
    int ListCount() override { return integer("CommandBarComboBox.ListCount", u"ListCount"); }
    std::u16string List(int index) override {
        const char* member = "CommandBarComboBox.List";
        return control.text(member,
                            control.get(member, u"List", argumentsOf(Tvariant::integer(index))));
    }
    // An index of 0 stands for no index and is passed as missing.
    void AddItem(const std::u16string& entry, int index) override {
        control.call("CommandBarComboBox.AddItem", u"AddItem",
                     argumentsOf(Tvariant::text(entry),
                                 index == 0 ? Tvariant::missing() : Tvariant::integer(index)));
    }
    void Clear() override { control.call("CommandBarComboBox.Clear", u"Clear"); }
    int ListIndex() override { return integer("CommandBarComboBox.ListIndex", u"ListIndex"); }
    void setListIndex(int index) override {
        control.put("CommandBarComboBox.setListIndex", u"ListIndex", Tvariant::integer(index));
    }
    std::u16string Text() override { return text("CommandBarComboBox.Text", u"Text"); }
    // Listens on the button's event interface and passes on only the click; subscribeChange does
    // the same for the combo box's change.
    TWordSubscription subscribeClick(std::function<void()> handler) override {
        return subscribe(dispatch::commandBarButtonEventsId, dispatch::commandBarClickId,
                         "CommandBarButton.subscribeClick", std::move(handler));
    }
    TWordSubscription subscribeChange(std::function<void()> handler) override {
        return subscribe(dispatch::commandBarComboBoxEventsId, dispatch::commandBarChangeId,
                         "CommandBarComboBox.subscribeChange", std::move(handler));
    }
    void Delete() override {
        // Delete is sent a single missing argument.
        control.call("CommandBarControl.Delete", u"Delete", argumentsOf(Tvariant::missing()));
    }

private:
    // Both helpers read a property of the control and convert it, using the same member name for
    // the get and the conversion.
    int integer(const char* member, const char16_t* word) {
        return control.integer(member, control.get(member, word));
    }
    std::u16string text(const char* member, const char16_t* word) {
        return control.text(member, control.get(member, word));
    }
    // The control's one event; its arguments (the control, CancelDefault)
    // are not passed on.
    TWordSubscription subscribe(const IID& events, DISPID event, const char* member,
                                std::function<void()> handler) {
        // The sink is advised on the control's own object with a single interface and receives
        // every event of that interface. The lambda, which owns the handler, forwards only the
        // chosen DISPID.
        return dispatch::adviseSink(
            *control.dispatch(), {&events, 1}, member,
            [event, handler = std::move(handler)](DISPID sent, const DISPPARAMS&) {
                if (sent == event) handler();
            });
    }

    TwordObject control;
};

class TcomCommandBar : public TWordCommandBar {
public:
    explicit TcomCommandBar(TcomRef<IDispatch> bar) : bar(std::move(bar), "CommandBar") {}

    std::u16string Name() override {
        return bar.text("CommandBar.Name", bar.get("CommandBar.Name", u"Name"));
    }
    bool BuiltIn() override {
        return bar.boolean("CommandBar.BuiltIn", bar.get("CommandBar.BuiltIn", u"BuiltIn"));
    }
    int Protection() override {
        return bar.integer("CommandBar.Protection",
                           bar.get("CommandBar.Protection", u"Protection"));
    }
    void setProtection(int protection) override {
        bar.put("CommandBar.setProtection", u"Protection", Tvariant::integer(protection));
    }
    bool Visible() override {
        return bar.boolean("CommandBar.Visible", bar.get("CommandBar.Visible", u"Visible"));
    }
    void setVisible(bool visible) override {
        bar.put("CommandBar.setVisible", u"Visible", Tvariant::boolean(visible));
    }
    int ControlCount() override {
        const char* member = "CommandBar.ControlCount";
        // Every count, lookup and addition fetches the Controls collection anew through
        // controlsOf.
        auto controls = controlsOf(member);
        return controls.integer(member, controls.get(member, u"Count"));
    }
    std::shared_ptr<TWordCommandBarControl> Control(int index) override {
        const char* member = "CommandBar.Control";
        auto controls = controlsOf(member);
        return requiredAs<TcomCommandBarControl>(
            controls, member, controls.get(member, u"Item", argumentsOf(Tvariant::integer(index))));
    }
    std::shared_ptr<TWordCommandBarControl> AddControl(int type, int before,
                                                       bool temporary) override {
        const char* member = "CommandBar.AddControl";
        auto controls = controlsOf(member);
        // Arguments go in Word's positions: the type, two missing slots, before (missing when 0)
        // and temporary.
        return requiredAs<TcomCommandBarControl>(
            controls, member,
            controls.call(member, u"Add",
                          argumentsOf(Tvariant::integer(type), Tvariant::missing(),
                                      Tvariant::missing(),
                                      before == 0 ? Tvariant::missing() : Tvariant::integer(before),
                                      Tvariant::boolean(temporary))));
    }
    std::shared_ptr<TWordCommandBarControl> FindControl(const std::u16string& tag) override {
        const char* member = "CommandBar.FindControl";
        // Only Tag is sent, by name, so no other FindControl parameter is passed. An answer of
        // Nothing gives null through objectAs.
        return objectAs<TcomCommandBarControl>(
            bar, member,
            bar.callNamed(member, u"FindControl", {u"Tag"}, argumentsOf(Tvariant::text(tag))));
    }

private:
    TwordObject controlsOf(const char* member) {
        // Nothing is refused, so the returned wrapper always holds an object.
        auto controls = bar.objectOf(member, bar.get(member, u"Controls"));
        if (!controls) bar.refuse(member, "Word answered Nothing");
        return TwordObject(std::move(controls), "CommandBarControls");
    }

    TwordObject bar;
};

class TcomCommandBars : public TWordCommandBars {
public:
    explicit TcomCommandBars(TcomRef<IDispatch> bars) : bars(std::move(bars), "CommandBars") {}

    std::shared_ptr<TWordCommandBar> Item(const std::u16string& name) override {
        // objectAs gives null when Word answers Nothing; a failing Item call throws through invoke
        // instead.
        return objectAs<TcomCommandBar>(
            bars, "CommandBars.Item",
            bars.get("CommandBars.Item", u"Item", argumentsOf(Tvariant::text(name))));
    }
    std::shared_ptr<TWordCommandBar> Add(const std::u16string& name, int position,
                                         bool temporary) override {
        const char* member = "CommandBars.Add";
        // The third positional slot, between position and temporary, is passed as missing.
        return requiredAs<TcomCommandBar>(
            bars, member,
            bars.call(member, u"Add",
                      argumentsOf(Tvariant::text(name), Tvariant::integer(position),
                                  Tvariant::missing(), Tvariant::boolean(temporary))));
    }

private:
    TwordObject bars;
};

class TcomApplication : public TWordApplication {
public:
    explicit TcomApplication(TcomRef<IDispatch> application)
        : application(std::move(application), "Application") {}

    std::shared_ptr<TWordSelection> Selection() override {
        const char* member = "Application.Selection";
        // Null when Word answers Nothing; the selection is not required.
        return objectAs<TcomSelection>(application, member, application.get(member, u"Selection"));
    }
    std::shared_ptr<TWordDocument> ActiveDocument() override {
        const char* member = "Application.ActiveDocument";
        auto document =
            objectAs<TcomDocument>(application, member, application.get(member, u"ActiveDocument"));
        // Unlike Selection, a missing document is refused rather than returned as null.
        if (document == nullptr) application.refuse(member, "no document is open");
        return document;
    }
    std::shared_ptr<TWordDocuments> Documents() override {
        return required<TcomDocuments>("Application.Documents", u"Documents");
    }
    std::shared_ptr<TWordSystem> System() override {
        return required<TcomSystem>("Application.System", u"System");
    }
    std::shared_ptr<TWordFontNames> FontNames() override {
        return required<TcomFontNames>("Application.FontNames", u"FontNames");
    }
    void setStatusBar(const std::u16string& text) override {
        application.put("Application.setStatusBar", u"StatusBar", Tvariant::text(text));
    }
    std::u16string Version() override {
        return application.text("Application.Version",
                                application.get("Application.Version", u"Version"));
    }
    std::shared_ptr<TWordCommandBars> CommandBars() override {
        return required<TcomCommandBars>("Application.CommandBars", u"CommandBars");
    }
    TWordSubscription subscribeWindowSelectionChange(
        std::function<void(const std::shared_ptr<TWordSelection>&)> handler) override {
        // The newest of the application's event interfaces that this Word has.
        static constexpr IID interfaces[] = {dispatch::applicationEvents4Id,
                                             dispatch::applicationEvents3Id,
                                             dispatch::applicationEvents2Id};
        return dispatch::adviseSink(
            *application.dispatch(), interfaces, "Application.subscribeWindowSelectionChange",
            [handler = std::move(handler)](DISPID event, const DISPPARAMS& arguments) {
                // Other events of the interface are ignored. The first event argument becomes the
                // selection, or null when selectionOf finds no object there.
                if (event == dispatch::windowSelectionChangeId)
                    handler(selectionOf(dispatch::eventArgument(arguments, 0)));
            });
    }

private:
    // Gets the property and requires an object, wrapping it as Tcom.
    template <typename Tcom>
    std::shared_ptr<Tcom> required(const char* member, const char16_t* word) {
        return requiredAs<Tcom>(application, member, application.get(member, word));
    }

    TwordObject application;
};

} // namespace

// Takes over the application reference; every other wrapper is reached from the returned object.
std::shared_ptr<TWordApplication> wordOverDispatch(TcomRef<IDispatch> application) {
    return std::make_shared<TcomApplication>(std::move(application));
}

} // namespace tolvirak
