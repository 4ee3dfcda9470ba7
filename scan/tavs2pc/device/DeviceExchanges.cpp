// Device exchanges of the scan-to-PC program.
#include "DeviceExchanges.h"

#include "S2PCHttpClient.h"
#include "TavS2PCLog.h"

#include <PCScanConfig/IWexConfig_CALDER.h>
#include <plat/clock.h>
#include <plat/text.h>

namespace s2pcdevice {

// The device's scan settings document from the configuration server, as UTF-8.
std::string GetWexScanProfileUTF8(const std::string& address)
{
    S2PC_METHOD_TRACE();
    plat::com::ComPtr<IWexConfig_CALDER> wex;
    HRESULT hr = CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex);
    if (FAILED(hr) || !wex) {
        S2PC_TRACE(
            "CTavTaskNotifyCallback::GetWexScanProfileUTF8: Failure to get Wex xml (CoCreateInstance is fail "
            "- hr(%d) ) \n",
            static_cast<int>(hr));
        return {};
    }
    BSTR profiles;
    const BSTR device(plat::fromCodePage(address));
    wex->GetScanProfileList(&profiles, device, -1);
    const std::string text = plat::toUtf8(profiles.str());
    S2PC_TRACE(" strDeviceIP(%s)", address.c_str());
    S2PC_TRACE("Recieved ApplicationList xml Documnet From Wex");
    S2PC_TRACE("%s", text.c_str());
    return text;
}

// The device's capability document ("/QVR/CAP.XML"), empty after any failure.
std::string GetCapabilityXML(const std::string& address)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" GetCapabilityXML()\n");
    S2PC_TRACE(" HttpRequest  %s/QVR/cap.xml \n", address.c_str());
    std::string content;
    SendMultipartRequest(address, "/QVR/CAP.XML", "", content, kExchangeTimeout);
    S2PC_TRACE(" HttpResponse %s \n", content.c_str());
    return content;
}

// Posts the application list to `postUrl` of `host`; the reply is only logged.
void SendAppList(const std::string& list, const std::string& host, const std::string& postUrl)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" SendAppList()\n");
    S2PC_TRACE(" Send Application List  : req %s \n", list.c_str());
    std::string reply;
    SendMultipartRequest(host, postUrl, list, reply, kExchangeTimeout);
    S2PC_TRACE(" Recv Application List  : res %s \n", reply.c_str());
}

// Fetches the user's selection, asking again every 500 ms while the device has none yet.
HRESULT RequestUserSelection(const std::string& host, const std::string& getUrl, std::string& selection)
{
    std::string reply;
    SendMultipartRequest(host, getUrl, "", reply, kExchangeTimeout);
    for (int retries = 0; reply.find("not Implemented") != std::string::npos; ++retries) {
        if (retries == 6) {
            S2PC_TRACE("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: To get user_select.xml was fail");
            return E_FAIL;
        }
        S2PC_TRACE("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: user_select.xml was not implemented by "
                   "device : "
                   "%s",
                   reply.c_str());
        reply.clear();
        plat::sleepMs(500);
        SendMultipartRequest(host, getUrl, "", reply, kExchangeTimeout);
    }
    S2PC_TRACE("[TavS2PC]:CTavTaskNotifyCallback::OnEventNotify: user_select.xml response : %s",
               reply.c_str());
    selection = reply;
    return S_OK;
}

} // namespace s2pcdevice
