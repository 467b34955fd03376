/*
 * Builds the application, creates the main form and the picture dialog, connects the dialog to the
 * form, and runs the message loop.
 */
#include "prepare/prepareProgramU.h"

#include "prepare/complexscriptU.h"

namespace tolvirak {

void runPrepareKeyboard(TformToolkit& toolkit, TprepareServices services) {
    TApplication application(toolkit);
    application.setMainFormOnTaskbar(true);
    application.setTitle(std::u16string(prepareProgramTitle));
    Tmf* mf = application.CreateForm<Tmf>(services);
    mf->complexScriptForm = application.CreateForm<TcomplexScriptForm>();
    application.Run();
}

} // namespace tolvirak
