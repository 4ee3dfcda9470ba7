// The localization server classes of the four builds. Their interfaces share the CALDER build's
// layout, each under its own identity.
#pragma once

#include "Localization/IQVRLocalize_CALDER.h"

// The maker's own build.
struct IQVRLocalize : IQVRLocalize_CALDER {
    static constexpr IID iid = plat::com::guid("{BBF82CCF-6B10-4BA1-8A97-D68703089DFD}");

protected:
    ~IQVRLocalize() = default;
};

struct IQVRLocalize_TARKIN : IQVRLocalize_CALDER {
    static constexpr IID iid = plat::com::guid("{51F9E698-13A4-41F3-9C2A-12DFE48EDE9C}");

protected:
    ~IQVRLocalize_TARKIN() = default;
};

struct IQVRLocalize_OSSIN : IQVRLocalize_CALDER {
    static constexpr IID iid = plat::com::guid("{62EB320F-EBE5-45CF-B5A5-6D9DB0228DF0}");

protected:
    ~IQVRLocalize_OSSIN() = default;
};

inline constexpr CLSID CLSID_QVRLocalize = plat::com::guid("{F3CB1588-64C2-4234-8453-19331BB64714}");
inline constexpr CLSID CLSID_QVRLocalize_TARKIN = plat::com::guid("{66D5BB9F-6DEB-4616-BEF1-1551AC50DD38}");
inline constexpr CLSID CLSID_QVRLocalize_OSSIN = plat::com::guid("{6C7227E7-B222-452D-9528-0685D3413B95}");
