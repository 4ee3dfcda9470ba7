#include "QVRLogger.h"

#include <cwchar>

namespace {
std::atomic<long> g_live{0};
constexpr DISPID kDispInit = 1;
constexpr DISPID kDispLog = 2;
} // namespace

QVRLogger::QVRLogger()
{
    ++g_live;
}

// Destroys the logger with its appenders and their files.
QVRLogger::~QVRLogger()
{
    delete logger_.load();
    --g_live;
}

// Objects alive in this process.
long QVRLogger::LiveObjects()
{
    return g_live.load();
}

// Creates the logger for the configuration document; E_FAIL when one exists already.
HRESULT QVRLogger::Init(const BSTR& configFile, LONG timeout, int)
{
    if (logger_.load() != nullptr)
        return E_FAIL;
    auto* created = new BasicLogger(configFile.str(), timeout);
    BasicLogger* expected = nullptr;
    if (!logger_.compare_exchange_strong(expected, created)) {
        delete created;
        return E_FAIL;
    }
    return S_OK;
}

// Hands the message to the logger; S_OK when it was accepted.
HRESULT QVRLogger::Log(const BSTR& compName, LogLevel level, const BSTR& logMessage)
{
    BasicLogger* logger = logger_.load();
    if (logger == nullptr)
        return E_FAIL;
    return logger->Log(compName.str(), static_cast<int>(level), logMessage.str()) ? S_OK : E_FAIL;
}

// No type information is carried.
HRESULT QVRLogger::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT QVRLogger::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

// Answers the DISPIDs of "Init" and "Log".
HRESULT QVRLogger::GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids)
{
    if (names == nullptr || ids == nullptr)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        const wchar_t* n = names[i] ? names[i] : L"";
        if (i == 0 && wcscasecmp(n, L"Init") == 0)
            ids[i] = kDispInit;
        else if (i == 0 && wcscasecmp(n, L"Log") == 0)
            ids[i] = kDispLog;
        else {
            ids[i] = -1;
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

namespace {

// The text of a positional argument (arguments come last first).
bool textArg(DISPPARAMS* p, UINT position, BSTR& out)
{
    const plat::com::Variant& v = p->rgvarg[p->cArgs - 1 - position];
    if (v.vt != VT_BSTR)
        return false;
    out = v.bstrVal;
    return true;
}

// The number of a positional argument.
bool numberArg(DISPPARAMS* p, UINT position, LONG& out)
{
    const plat::com::Variant& v = p->rgvarg[p->cArgs - 1 - position];
    if (v.vt != VT_I4 && v.vt != VT_INT)
        return false;
    out = v.lVal;
    return true;
}

} // namespace

// Calls Init or Log with positional arguments.
HRESULT QVRLogger::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, plat::com::Variant*,
                          EXCEPINFO*, UINT* argError)
{
    if (member != kDispInit && member != kDispLog)
        return DISP_E_MEMBERNOTFOUND;
    if (params == nullptr || params->cArgs != 3 || params->rgvarg == nullptr)
        return DISP_E_BADPARAMCOUNT;
    BSTR first;
    BSTR third;
    LONG second = 0;
    UINT bad = 0;
    if (!textArg(params, 0, first))
        bad = 0;
    else if (!numberArg(params, 1, second))
        bad = 1;
    else if (member == kDispInit ? false : !textArg(params, 2, third))
        bad = 2;
    else
        return member == kDispInit ? Init(first, second, 1)
                                   : Log(first, static_cast<LogLevel>(second), third);
    if (argError != nullptr)
        *argError = bad;
    return DISP_E_TYPEMISMATCH;
}
