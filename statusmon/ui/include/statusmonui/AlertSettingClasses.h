// The alert configuration library's alert-setting classes of the four builds. Their interfaces
// share the CALDER build's layout, each under its own identity.
#pragma once

#include "AlertConfig/IQVRAlertSetting_CALDER.h"

// The maker's own build.
struct IQVRAlertSetting : IQVRAlertSetting_CALDER {
    static constexpr IID iid = plat::com::guid("{55987780-B188-49B9-A84C-080CE7BA3DD7}");

protected:
    ~IQVRAlertSetting() = default;
};

struct IQVRAlertSetting_TARKIN : IQVRAlertSetting_CALDER {
    static constexpr IID iid = plat::com::guid("{57515CDF-2E44-400F-9F65-4897297CF667}");

protected:
    ~IQVRAlertSetting_TARKIN() = default;
};

struct IQVRAlertSetting_OSSIN : IQVRAlertSetting_CALDER {
    static constexpr IID iid = plat::com::guid("{7655DE61-79C9-4B49-B38E-C03A21E4D03D}");

protected:
    ~IQVRAlertSetting_OSSIN() = default;
};

inline constexpr CLSID CLSID_QVRAlertSetting = plat::com::guid("{8D4072E0-23CB-42B9-B87F-5BD085DEED00}");
inline constexpr CLSID CLSID_QVRAlertSetting_TARKIN =
    plat::com::guid("{7E6885CB-E5F4-4912-BE7B-091400291BFA}");
inline constexpr CLSID CLSID_QVRAlertSetting_OSSIN =
    plat::com::guid("{CF7F9502-64B3-45BC-AF63-714EFADCACD4}");
