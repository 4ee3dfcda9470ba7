#include "AlertConfigCall.h"

// Enters the apartment; another apartment of the thread is used as it is.
AlertConfigCall::AlertConfigCall()
{
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    entered_ = SUCCEEDED(hr);
    usable_ = entered_ || hr == RPC_E_CHANGED_MODE;
}

// Leaves what was entered here.
AlertConfigCall::~AlertConfigCall()
{
    if (entered_)
        ::CoUninitialize();
}
