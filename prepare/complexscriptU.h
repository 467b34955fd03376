#pragma once
// The picture dialog of the No path: how to switch on Windows' support for
// complex scripts, and an OK button.

#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"

namespace tolvirak {

class TcomplexScriptForm : public TForm {
public:
    // Made by application, which owns it; hidden until shown.
    explicit TcomplexScriptForm(TApplication& application);

    TImage* Image1;
    TButton* Button1;
};

} // namespace tolvirak
