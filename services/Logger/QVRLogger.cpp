#include "QVRLogger.h"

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

// The members late-bound callers reach.
const plat::com::InterfaceInfo& QVRLogger::DispatchInfo() const
{
    static const plat::com::InterfaceInfo info{
        L"IQVRLogger_CALDER",
        IID_IQVRLogger_CALDER,
        L"IQVRLogger Interface",
        {{L"Init", kDispInit, {{L"configFile", VT_BSTR}, {L"timeout", VT_I4}, {L"bIsFile", VT_VARIANT}}},
         {L"Log", kDispLog, {{L"compName", VT_BSTR}, {L"level", VT_I4}, {L"logMessage", VT_BSTR}}}}};
    return info;
}

// Calls Init or Log with the checked arguments.
HRESULT QVRLogger::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                plat::com::Variant*)
{
    if (member.id == kDispInit)
        return Init(args.text(0), args.number(1), 1);
    return Log(args.text(0), static_cast<LogLevel>(args.number(1)), args.text(2));
}
