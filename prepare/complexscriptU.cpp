/*
 * Builds the picture dialog of the No path. The form stays on top and is centred on the screen. A
 * 888 by 654 image is loaded from PNG bytes built into the program, with an OK button below it.
 */
#include "prepare/complexscriptU.h"

#include "platform/forms/placeControlU.h"
#include "platform/forms/pngPictureU.h"

namespace tolvirak {
namespace {

#include "complexScriptPicture.inc"

} // namespace

TcomplexScriptForm::TcomplexScriptForm(TApplication& application)
    : TForm(&application, application.formToolkit()) {
    setName("complexScriptForm");
    setCaption(u"Preparing your system for Tolvirak");
    setFormStyle(TFormStyle::fsStayOnTop);
    setPosition(TPosition::poScreenCenter);
    setFont(TFont{.Name = u"Tahoma", .Size = 8, .Color = clWindowText, .Style = {}});
    setClientSize(892, 706);

    Image1 = placeControl(new TImage(this), "Image1", this, 2, 8, 888, 654);
    Image1->setAutoSize(true);
    Image1->setPicture(loadPngPicture(std::span<const std::uint8_t>(complexScriptPicture)));

    Button1 = placeControl(new TButton(this), "Button1", this, 416, 672, 75, 25);
    Button1->setCaption(u"OK");
    Button1->setTabOrder(0);
    // mrOk makes a click on the button end a ShowModal of this form.
    Button1->setModalResult(mrOk);
    setActiveControl(Button1);
    afterConstruction();
}

} // namespace tolvirak
