#pragma once
// The Word object model over Word's automation objects: every member is
// bound late by Word's own name (GetIDsOfNames, then Invoke). A call that
// Word refuses, by a failing HRESULT or an exception it reports, raises
// EwordCallRefused with the model's member, Word's member and the HRESULT.
// Word's events arrive at sinks of ours through Word's connection points
// (wordEventsU.h). Windows only.

#include "platform/com/windows/dispatchU.h"
#include "word/wordModel.h"

#include <memory>

namespace tolvirak {

// Word as the model, over the Application object that Word hands the add-in.
std::shared_ptr<TWordApplication> wordOverDispatch(dispatch::TcomRef<IDispatch> application);

} // namespace tolvirak
