// The supplies program: one instance at a time (a named mutex named after the program file), its
// command line, the skin and the one modal screen "OrderSupplies" that is its whole life. A second
// start asks the first one's window forward and ends.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ordersupply/OsCmdLine.h"

class QUrl;
#include "plat/named.h"

namespace OrderSupply {

class COrderSupplies_isolatedApp {
public:
    // The command line's arguments after the program's name, and the program file.
    COrderSupplies_isolatedApp(std::vector<std::wstring> arguments, std::filesystem::path programFile);
    ~COrderSupplies_isolatedApp();
    COrderSupplies_isolatedApp(const COrderSupplies_isolatedApp&) = delete;
    COrderSupplies_isolatedApp& operator=(const COrderSupplies_isolatedApp&) = delete;

    // The start-up: the private folders, the OEM texts, the single-instance rule, the command line,
    // the skin and the screen. FALSE always: the program ends when it returns. Without the user's
    // private or runtime folder, or its single-instance lock, it tells the user why (StartFailure).
    int InitInstance();
    // Shows the screen as a modal popup window until it closes. 1.
    int ShowOrder();
    // The picture fetches end (their workers joined); the UI configuration, UI manager and
    // localizer go; the mutex is released and closed. 0, or 1 when the start failed.
    int ExitInstance();

    // The single-instance mutex's name: the program file's path with every "/" made "_", "_mutex"
    // after it, lower-cased.
    static std::wstring MutexName(const std::filesystem::path& programFile);
    // The page's link to a new window: an http or https address opens in the desktop's browser;
    // true when it was handed there.
    static bool OpenOrderLink(const QUrl& url);

    const OsCmdLine& CommandLine() const { return cmdInfo_; }
    const std::wstring& OemName() const { return oemName_; }
    const std::wstring& WindowTitle() const { return suppliesTitle_; }
    // Whether this process holds the single-instance mutex.
    bool HoldsMutex() const { return held_; }
    // Whether the screen ran.
    bool Showed() const { return showed_; }
    // Whether this start found another instance and asked its window forward.
    bool RaisedOther() const { return raisedOther_; }
    // What the user was told when the program could not start; empty when it could.
    const std::wstring& StartFailure() const { return startFailure_; }
    // Shows that text in place of the message box (a test's hook).
    void SetCannotStartHandler(std::function<void(const std::wstring&)> tell)
    {
        tellCannotStart_ = std::move(tell);
    }

private:
    // The five OEM texts.
    void ReadOemStrings();
    // Asks the running instance's window forward.
    void RaiseRunningInstance();
    // Tells the user why the program cannot start.
    void CannotStart(const std::wstring& why);

    std::vector<std::wstring> arguments_;
    std::filesystem::path programFile_;
    std::unique_ptr<plat::NamedMutex> mutex_;
    bool held_ = false;
    bool showed_ = false;
    bool raisedOther_ = false;
    std::wstring startFailure_;
    std::function<void(const std::wstring&)> tellCannotStart_;
    std::wstring oemName_;
    std::wstring productCode_;
    std::wstring productName_;
    std::wstring productTitle_;
    std::wstring suppliesTitle_;
    OsCmdLine cmdInfo_;
};

} // namespace OrderSupply
