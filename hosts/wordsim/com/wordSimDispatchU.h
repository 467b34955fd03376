#pragma once
// The Word object model behind automation objects, as Word hands them out:
// the application and every object reached from it answer IDispatch by
// Word's member names (a name table per object, DISPIDs of our own, no type
// library). A call that the model refuses fails with DISP_E_EXCEPTION and an
// EXCEPINFO that carries the refusal. The application and the command-bar
// controls have connection points for Word's and Office's event interfaces
// (wordEventsU.h) and call each sink advised there when the model raises the
// event. Windows only.

#include "platform/com/windows/dispatchU.h"
#include "word/wordModel.h"

#include <memory>

namespace tolvirak::wordsim {

// The EXCEPINFO scode of a call that the model refused.
inline constexpr HRESULT refusedCallScode = static_cast<HRESULT>(0x800A1200L);

// The application object over word, with one reference for the caller.
dispatch::TcomRef<IDispatch> dispatchOfWord(std::shared_ptr<TWordApplication> word);

// How many objects of this server are alive, in this process (connection
// points and their enumerators among them).
int liveDispatchObjects();

// How many sinks are advised to connection points of this server.
int advisedSinks();

} // namespace tolvirak::wordsim
