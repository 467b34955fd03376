#pragma once
// The Word object model over Word's automation objects: every member is
// bound late by Word's own name (GetIDsOfNames, then Invoke). A call that
// Word refuses, by a failing HRESULT or an exception it reports, raises
// EwordCallRefused with the model's member, Word's member and the HRESULT.
// Word's events are not reached this way yet: subscribing to one raises
// EwordEventsNotBridged. Windows only.

#include "dispatchU.h"
#include "wordModel.h"

#include <memory>
#include <stdexcept>

namespace tolvirak {

class EwordEventsNotBridged : public std::logic_error {
public:
    explicit EwordEventsNotBridged(const std::string& event)
        : std::logic_error(event + " is not reached over IDispatch: Word's events need a "
                                   "connection-point sink, which is not built yet") {}
};

// Word as the model, over the Application object that Word hands the add-in.
std::shared_ptr<TWordApplication> wordOverDispatch(dispatch::TcomRef<IDispatch> application);

} // namespace tolvirak
