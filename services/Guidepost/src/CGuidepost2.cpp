#include "CGuidepost2.h"

#include "DeviceIO/SMXMLHelper.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<long> g_live{0};

} // namespace

// Counts the object for the unload check.
CGuidepost2::CGuidepost2(IUnknown* outer) : AggregatableObject(outer)
{
    ++g_live;
}

// Uncounts the object.
CGuidepost2::~CGuidepost2()
{
    --g_live;
}

// Objects alive in this process.
long CGuidepost2::LiveObjects()
{
    return g_live.load();
}

// The user guide's folder; the entry file, when registered, is the default page.
HRESULT CGuidepost2::RegistrationLookup(std::wstring& folder)
{
    std::wstring file;
    if (FAILED(CHelpFileFinder::FindUserGuide(model_, folder, file)))
        return E_FAIL;
    if (!file.empty())
        defaultPage_ = file;
    return S_OK;
}

// The model is kept whatever follows; the bytes when given.
HRESULT CGuidepost2::Initialize(const BSTR& model_name, unsigned char* status_byte)
{
    model_ = model_name.str();
    std::wstring folder;
    const HRESULT found = RegistrationLookup(folder);
    if (status_byte == nullptr)
        return E_FAIL;
    std::copy(status_byte, status_byte + status_.size(), status_.begin());
    return found;
}

// The stored status's topic in the model's status-monitor document, its page, opened.
HRESULT CGuidepost2::Execute()
{
    std::wstring folder;
    if (FAILED(RegistrationLookup(folder)))
        return E_FAIL;
    SMXMLHelper decoder(SMXMLHelper::Form::helpGuide);
    DEV_INFO device;
    device.modelName = model_;
    decoder.Initialize(device);
    std::wstring topic;
    decoder.GetStatusNode(status_.data(), topic);
    HelpPageLauncher launcher;
    std::wstring page;
    launcher.PageOfTopic(topic, defaultPage_, page);
    return launcher.OpenPage(folder, page);
}

// The current or the legacy flow.
HRESULT CGuidepost2::LaunchHelp(LONG isLegacy, const BSTR& modelName, const BSTR& nodeName, int errorType)
{
    HelpPageLauncher launcher;
    return isLegacy != 0 ? launcher.LegacyFlow(modelName.str(), nodeName.str())
                         : launcher.CurrentFlow(modelName.str(), nodeName.str(), errorType);
}

// Whether the registered user guide file exists.
HRESULT CGuidepost2::IsTroubleShootGuideAvailable(const BSTR& modelName)
{
    std::wstring folder, file;
    return CHelpFileFinder().FindHelpFilePath(modelName.str(), folder, file);
}

// The members' table.
const plat::com::InterfaceInfo& CGuidepost2::DispatchInfo() const
{
    return kIGuidepost2Info;
}

// Runs a checked member; late-bound callers pass no status bytes.
HRESULT CGuidepost2::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                  VARIANT*)
{
    switch (member.id) {
    case 1:
        return Initialize(args.text(0), nullptr);
    case 2:
        return Execute();
    case 3:
        return LaunchHelp(args.number(0), args.text(1), args.text(2), args.number(3));
    case 4:
        return IsTroubleShootGuideAvailable(args.text(0));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}
