#pragma once
// COM's basic types on Windows are the system's own: GUID, HRESULT,
// IUnknown, IClassFactory and the HRESULT codes.

#include <objbase.h>
#include <olectl.h>
#include <unknwn.h>
#include <windows.h>

// The exports of an in-process server come from the library's .def file.
#define TOLVIRAK_COM_EXPORT
