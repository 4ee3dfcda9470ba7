// The library's application object: made when the library loads, it knows the library's own file.
#pragma once

#include <string>

class CZeloSkinApp {
public:
    static CZeloSkinApp& instance();

    // Nothing to set up or tear down beyond the library's state.
    bool InitInstance() { return true; }
    int ExitInstance() { return 0; }
    // The full path of the library; empty when it cannot be read.
    std::wstring modulePath() const;

private:
    CZeloSkinApp() { InitInstance(); }
};
