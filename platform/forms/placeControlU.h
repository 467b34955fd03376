#pragma once
// Puts a new control of a form in place, as a form resource would.

#include "platform/forms/formsU.h"

namespace tolvirak {

template <class Tcontrol>
Tcontrol* placeControl(Tcontrol* control, const char* name, TWinControl* parent, int left, int top,
                       int width, int height) {
    control->setName(name);
    control->setParent(parent);
    control->setBounds(left, top, width, height);
    return control;
}

} // namespace tolvirak
