// Handing an interface to another thread through a stream. The suite's threads share one
// apartment, so the stream keeps a reference to the interface itself, and taking the interface out
// of it gives that reference back (as the asked-for interface) and uses the stream up. Such a stream
// holds no bytes: its Read, Write and Seek answer E_NOTIMPL.
#pragma once

#include "plat/com.h"
#include "plat/com_stream.h"

// A new stream holding a reference to the object's riid interface; E_NOINTERFACE when it has none.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, IUnknown* object, IStream** stream);
// The riid interface of the object in the stream, which is released (used up) in every case;
// E_UNEXPECTED when its data was already taken or released.
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID riid, void** object);
// Drops the reference the stream holds; the stream itself stays the caller's to release.
HRESULT CoReleaseMarshalData(IStream* stream);
