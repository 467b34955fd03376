#pragma once
// The Word object model behind automation objects, as Word hands them out:
// the application and every object reached from it answer IDispatch by
// Word's member names (a name table per object, DISPIDs of our own, no type
// library). A call that the model refuses fails with DISP_E_EXCEPTION and an
// EXCEPINFO that carries the refusal. Windows only.

#include "dispatchU.h"
#include "wordModel.h"

#include <memory>

namespace tolvirak::wordsim {

// The EXCEPINFO scode of a call that the model refused.
inline constexpr HRESULT refusedCallScode = static_cast<HRESULT>(0x800A1200L);

// The application object over word, with one reference for the caller.
dispatch::TcomRef<IDispatch> dispatchOfWord(std::shared_ptr<TWordApplication> word);

// How many objects of this server are alive, in this process.
int liveDispatchObjects();

} // namespace tolvirak::wordsim
