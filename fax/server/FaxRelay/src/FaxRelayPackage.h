// The fax server's side of the fax package: its records through streams, COM on the calling thread
// for a request, and the texts of the records' fixed arrays.
#pragma once

#include <faxcore/TelvoLib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace faxrelay {

// COM initialised on this thread for a scope; result() tells whether it worked.
class ComScope {
public:
    ComScope() : hr_(CoInitialize(nullptr)) {}
    ~ComScope()
    {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_;
};

// COM on this thread and a new package for one piece of work, let go in reverse order.
class RequestPackage {
public:
    // COM's failure, else the package's creation; with traced, its trace switched as the settings
    // say, the switch's failure being the result (an exception there is E_UNEXPECTED).
    HRESULT open(bool traced);
    HRESULT comResult() const { return com_.result(); }
    IFaxPackage* get() const { return package_.get(); }
    IFaxPackage* operator->() const { return package_.get(); }
    template <class I> HRESULT as(ComPtr<I>& out) const { return package_.as(out); }
    template <class I> ComPtr<I> as() const { return package_.template as<I>(); }

private:
    ComScope com_;
    ComPtr<IFaxPackage> package_;
};

// The whole fax record of the id (5704 bytes read from the package's stream).
HRESULT ReadFaxRecord(IFaxPackage* package, ULONG id, FaxRecord& record);
// Stores the record through a stream over a copy of it.
HRESULT WriteFaxRecord(IFaxPackage* package, ULONG id, const FaxRecord& record);
// The whole job record of the id: 1240 bytes whose size field says 1240.
HRESULT ReadJobRecord(IFaxPackage* package, ULONG id, JobRecord& record);
HRESULT WriteJobRecord(IFaxPackage* package, ULONG id, const JobRecord& record);

// The text of a fixed UTF-16 array, up to its terminator.
std::wstring RecordText(const char16_t* field, std::size_t units);
// Writes a text into a fixed UTF-16 array of `units`, cut so that its terminator stays; the rest
// zero.
void SetRecordText(char16_t* field, std::size_t units, const std::wstring& text);

} // namespace faxrelay
