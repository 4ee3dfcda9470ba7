// The device I/O library's localization object: the locale and the translator the UI
// configuration names ("Localize" of the "UI" section), the right-to-left flag and the OEM's product
// texts. No cache file, no web translator.
#pragma once

#include <memory>
#include <string>

#include "common/Singleton.h"
#include "localization/ITranslator.h"

namespace Alert::DevIO {

class Localize {
public:
    // The process's object, made once under a lock.
    static Localize* Instance();

    // The current locale ("en" unless the configuration names one).
    std::wstring GetCurrentLocale() const { return locale_; }
    // Whether the locale is written right to left.
    bool IsRightToLeft() const { return rightToLeft_; }

private:
    friend class Singleton<Localize>;
    // Reads the configuration and the OEM's texts.
    Localize();

    std::unique_ptr<ITranslator> translator_;
    std::wstring locale_ = L"en";
    bool rightToLeft_ = false;
    std::wstring productCode_;
    std::wstring productName_;
    std::wstring productTitle_;
};

} // namespace Alert::DevIO
