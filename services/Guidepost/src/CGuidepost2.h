// The help-guide object: a model's user guide and troubleshooting pages. Apartment-threaded and
// aggregatable; an object keeps the model and the status bytes of its last Initialize.
#pragma once

#include "HelpPageLauncher.h"

#include "Guidepost/IGuidepost2_CALDER.h"
#include "plat/com_aggregate.h"
#include "plat/com_dispatch.h"

#include <array>
#include <cstdint>
#include <string>

class CGuidepost2 : public plat::com::AggregatableObject<plat::com::DispatchImpl<IGuidepost2_CALDER>> {
public:
    explicit CGuidepost2(IUnknown* outer);
    ~CGuidepost2() override;

    HRESULT Initialize(const BSTR& model_name, unsigned char* status_byte) override;
    HRESULT Execute() override;
    HRESULT LaunchHelp(LONG isLegacy, const BSTR& modelName, const BSTR& nodeName, int errorType) override;
    HRESULT IsTroubleShootGuideAvailable(const BSTR& modelName) override;

    // Objects alive in this process (for DllCanUnloadNow).
    static long LiveObjects();

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override;
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    // The stored model's user guide; its file becomes the default page.
    HRESULT RegistrationLookup(std::wstring& folder);

    std::wstring model_;
    std::array<std::uint8_t, 8> status_{};
    std::wstring defaultPage_;
};
