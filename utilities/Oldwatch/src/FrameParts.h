// What the main frame starts, stops and talks to, each behind an interface of its own: the tray
// icon, the job watch's two threads, the screen-print polling of the USB printers and the live
// update. The program's parts come from DefaultFrameParts; tests give their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "plat/msgwindow.h"
#include "plat/types.h"

namespace oldwatch {

// A point on the screen.
struct TrayPoint {
    int x = 0;
    int y = 0;
};

// The icon in the notification area.
class IManagerTray {
public:
    virtual ~IManagerTray() = default;
    // Adds the icon (resource and size in pixels) with its tooltip; 1 when it was added.
    virtual int Create(plat::HWND owner, UINT callbackMessage, const std::wstring& tooltip, int iconResource,
                       int iconSize, UINT iconId) = 0;
    virtual int SetTooltipText(const std::wstring& text) = 0;
    virtual int SetMenuDefaultItem(UINT item, bool byPosition) = 0;
    virtual void RemoveIcon() = 0;
    // The icon of a status type (0 to 4).
    virtual void SetIconType(int type) = 0;
    // Removes the icon and adds it again.
    virtual void Refresh() = 0;
    // Looks for the icon on the screen (at most once in the finder's interval) and keeps the point.
    virtual void FindIconPosition() = 0;
    // The point last found or estimated.
    virtual TrayPoint LastPosition() const = 0;
};

// A thread the frame starts at its creation and waits for at its end; it ends once the frame's
// stop flag is set.
class IFrameThread {
public:
    virtual ~IFrameThread() = default;
    // Whether the thread has ended (or never ran).
    virtual bool Ended() const = 0;
    // Waits for the ended thread.
    virtual void Join() = 0;
};

// The printer-change and the job-start threads.
class IJobWatch {
public:
    virtual ~IJobWatch() = default;
    // Each false when its thread could not be made.
    virtual bool StartPrinterChangeThread() = 0;
    virtual bool StartJobStartThread() = 0;
    virtual IFrameThread& PrinterChangeThread() = 0;
    virtual IFrameThread& JobStartThread() = 0;
};

// The polling of the USB printers for screen-print requests.
class IScreenPrintPolling : public IFrameThread {
public:
    // False when the thread could not be made.
    virtual bool StartPolling() = 0;
    virtual void SuspendPolling() = 0;
    virtual void ResumePolling() = 0;
    // A USB printer came or went.
    virtual void DeviceArrived(const std::wstring& port) = 0;
    virtual void DeviceRemoved(const std::wstring& port) = 0;
};

// The live-update program's start.
class ILiveUpdate {
public:
    virtual ~ILiveUpdate() = default;
    // The session's check, then the start.
    virtual void OnLiveUpdate() = 0;
};

struct FrameParts {
    std::function<std::unique_ptr<IManagerTray>()> makeTray;
    std::unique_ptr<IJobWatch> jobWatch;
    std::unique_ptr<IScreenPrintPolling> polling;
    std::unique_ptr<ILiveUpdate> liveUpdate;
};

// The program's own parts.
FrameParts DefaultFrameParts();

} // namespace oldwatch
