// What both Keshen wrapper classes are: an engine behind the six calls of interface I (and its
// late-bound calls), living as long as the object and holding the library while it lives.
#pragma once

#include "KeshenDispatch.h"
#include "KeshenOcrEngine.h"
#include "frame/HelperModule.h"
#include "plat/com_dispatch.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

// The module object of wrapKeshenOCR.
scanframe::HelperModule& wrapKeshenOCRModule();

template <class I>
class KeshenWrapperObject : public plat::com::ComObject<plat::com::DispatchImpl<I>, IKeshenOCRWait> {
public:
    KeshenWrapperObject() : m_moduleLock(wrapKeshenOCRModule()) {}

    HRESULT InitOCR(LONG format, LONG langId) override { return m_engine.InitOCR(format, langId); }
    HRESULT StartOCR(LONG filesCount, SAFEARRAY** filesNames) override
    {
        return m_engine.StartOCR(filesCount, filesNames);
    }
    HRESULT SetOutputFilename(const BSTR& fileName) override { return m_engine.SetOutputFilename(fileName); }
    HRESULT GetProgressPercent(LONG* prcent) override { return m_engine.GetProgressPercent(prcent); }
    HRESULT CancelOCR() override { return m_engine.CancelOCR(); }
    HRESULT IsWordOutputSupported(unsigned char* isSupported) override
    {
        return m_engine.IsWordOutputSupported(isSupported);
    }
    HRESULT WaitOCR(LONG limitMs) override { return m_engine.WaitOCR(limitMs); }

protected:
    // By DISPID, on the engine.
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override
    {
        return invokeKeshen(m_engine, member, args, result);
    }

    scanframe::HelperModule::ObjectLock m_moduleLock;
    KeshenOcrEngine m_engine;
};
