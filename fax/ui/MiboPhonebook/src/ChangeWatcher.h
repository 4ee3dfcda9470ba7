// Change watchers of the address-book sources: a thread per source that watches a folder tree and
// posts WMU_BOOK_CHANGED (lParam 2) to every window registered with it. Registrations travel to the
// thread as queued calls, handled in order, so a window that unregisters, writes and registers again
// is not told of a change seen while it was away. The owners of watchers share one stop: the last
// owner to go stops and joins every watcher of the process.
#pragma once
#include "plat/msgwindow.h"

#include <functional>
#include <memory>
#include <string>

inline constexpr UINT WMU_WATCH_START = plat::WM_USER + 340;
inline constexpr UINT WMU_WATCH_WINDOW = plat::WM_USER + 341;
inline constexpr UINT WMU_BOOK_CHANGED = plat::WM_USER + 342;

class WatcherThread;

// One source's watcher: the thread (none when no watcher was started) and whether a registration
// has been posted and not withdrawn.
struct WatcherRecord {
    std::shared_ptr<WatcherThread> thread;
    unsigned long threadId = 0;
    bool registered = false;
};

// An owner's share of the watching, taken at its construction, whether it starts a watcher or not.
void AcquireWatcherShare();

// Starts the record's watcher on the folder part of the path (the text before its last slash). A
// folder that cannot be watched ends the thread at once; its registrations then fail.
void StartWatcher(WatcherRecord& record, const std::wstring& path);

// Registers or unregisters a window; answers the new "registered".
bool RegisterWindow(WatcherRecord& record, plat::HWND window, bool registerIt);

// Gives up an owner's share: the owner that takes the count to 0 stops and joins every watcher.
void ReleaseWatcherShare(WatcherRecord& record);

// A watcher whose changes come from elsewhere (a book's own change signals): the same thread, its
// registrations and its posting, with no folder. `notify` posts WMU_BOOK_CHANGED to the registered
// windows; it may be called from any thread.
void StartSignalWatcher(WatcherRecord& record);
void NotifyWatcher(const WatcherRecord& record);
