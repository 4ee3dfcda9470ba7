// The tray icon of SystemTray.xml's "Icon" element: its device-task server task, its balloons and
// the registry values that keep balloons from showing over one another.
#pragma once

#include <string>

#include "common/TavTaskManager.h"
#include "tray/ITrayIcon.h"

class TrayIcon : public ITrayIcon {
public:
    // The time-outs of the two balloons.
    static constexpr ULONG kProblemBalloonMs = 1000;
    static constexpr ULONG kApoBalloonMs = 15000;

    // Uses the process's task manager (may be null).
    explicit TrayIcon(ComPtr<ITavTaskManager> server);

    bool Initialize() override;
    HRESULT UnInitialize() override;
    HRESULT Register(ULONG& taskId) override;
    HRESULT Unregister() override;
    HRESULT Update(const std::wstring& iconPath, LONG iconIndex, const std::wstring& tooltip) override;

    // Starts (show) or stops (hide) the icon task.
    HRESULT ShowTrayIcon(bool show);
    // The printer-problem balloon.
    HRESULT ShowBallon(const std::wstring& text, const std::wstring& title);
    // The auto-power-off balloon of the kind (1 information, 2 warning, 3 error); its time kept.
    HRESULT ShowBallonAPO(ULONG kind, const std::wstring& text, const std::wstring& title);
    // A notice of the kind (1 information, 2 warning, 3 error) for 15000 ms; a click opens the
    // alert program.
    HRESULT ShowNotice(ULONG kind, const std::wstring& text, const std::wstring& title);
    // Hides the icon's balloon.
    HRESULT HideBallon();
    // Marks a problem balloon pending or shown.
    HRESULT set_balloncanshow(bool pending);
    // Whether "ballooncanshow" is 1.
    bool get_balloncanshow() const;
    // Whether an auto-power-off balloon was shown at most 15000 ms ago (the tick counter may wrap).
    bool IsAPOBalloonOpen() const;

    bool balloonCanShow() const { return balloonCanShow_; }
    LONG iconId() const { return iconId_; }
    ULONG taskId() const { return taskId_; }
    const std::wstring& iconPath() const { return iconPath_; }
    const std::wstring& tooltip() const { return tooltip_; }

private:
    // The value path below HKCU\<userkeyproduct>.
    std::wstring ProductValue(const wchar_t* name) const;
    // Builds both records into the buffers; false when a text does not fit.
    bool BuildRecords(const std::wstring& path, LONG index, const std::wstring& tooltip, BYTE* monitor,
                      ULONG& monitorSize, BYTE* action, ULONG& actionSize) const;
    // Shows a balloon through the server's balloon interface.
    HRESULT Balloon(ULONG timeoutMs, ULONG kind, const CLSID& clickClass, const std::wstring& text,
                    const std::wstring& title);
    // Writes the tick count of the auto-power-off balloon.
    void SaveAPOBalloonTime();

    ComPtr<ITavTaskManager> server_;
    bool initialized_ = false;
    bool balloonCanShow_ = false;
    LONG iconId_ = -1;
    LONG iconIndex_ = -1;
    ULONG taskId_ = 0;
    std::wstring iconPath_;
    std::wstring tooltip_;
    std::wstring commonMenuKey_;
    std::wstring rootText_ = L"HKCU";
    std::wstring userKeyProduct_;
};
