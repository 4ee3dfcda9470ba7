#include "plat/com_marshal.h"

#include <mutex>

namespace {

// The stream: one reference to the marshalled object, taken at most once.
class MarshalStream : public plat::com::ComObject<IStream> {
public:
    explicit MarshalStream(ComPtr<IUnknown> object) : object_(std::move(object)) {}

    // The stream carries a reference, not bytes.
    HRESULT Read(void*, ULONG, ULONG* read) override
    {
        if (read)
            *read = 0;
        return E_NOTIMPL;
    }
    HRESULT Write(const void*, ULONG, ULONG* written) override
    {
        if (written)
            *written = 0;
        return E_NOTIMPL;
    }
    HRESULT Seek(LONGLONG, DWORD, ULONGLONG*) override { return E_NOTIMPL; }

    // The held reference, leaving the stream empty.
    ComPtr<IUnknown> take()
    {
        std::lock_guard<std::mutex> l(lock_);
        return std::move(object_);
    }

private:
    std::mutex lock_;
    ComPtr<IUnknown> object_;
};

// The stream object behind the interface; null for another kind of stream.
MarshalStream* streamOf(IStream* stream)
{
    return dynamic_cast<MarshalStream*>(stream);
}

} // namespace

// Checks the object has the interface, then keeps it in a new stream.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, IUnknown* object, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!object)
        return E_INVALIDARG;
    ComPtr<IUnknown> checked;
    const HRESULT hr = object->QueryInterface(riid, checked.putVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IUnknown> unknown;
    object->QueryInterface(IUnknown::iid, unknown.putVoid());
    *stream = plat::com::makeObject<MarshalStream>(std::move(unknown)).detach();
    return S_OK;
}

// Takes the reference out and asks it for riid; the stream goes in any case.
HRESULT CoGetInterfaceAndReleaseStream(IStream* stream, REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    MarshalStream* s = streamOf(stream);
    if (!s)
        return E_INVALIDARG;
    ComPtr<IUnknown> held = s->take();
    stream->Release();
    if (!held)
        return E_UNEXPECTED;
    return held->QueryInterface(riid, object);
}

// Releases the held reference.
HRESULT CoReleaseMarshalData(IStream* stream)
{
    MarshalStream* s = streamOf(stream);
    if (!s)
        return E_INVALIDARG;
    return s->take() ? S_OK : E_UNEXPECTED;
}
