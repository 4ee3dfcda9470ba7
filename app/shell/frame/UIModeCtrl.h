// The UI mode controller: creates the advanced (1) and the home (2) frame, decides which one opens,
// switches between them and keeps the last choice in "preferences.xml". One process-wide
// instance; everything but Instance and DestroyInstance runs on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

class UIModeCtrl {
public:
    // A frame of a mode, as the controller shows and hides it.
    class IModeFrame {
    public:
        virtual ~IModeFrame() = default;
        // Shows, updates and raises the frame.
        virtual void Show() = 0;
        // Hides the frame.
        virtual void Hide() = 0;
    };
    // Makes the frame of a mode (1 advanced, 2 home); null when it cannot be made.
    using FrameFactory = std::function<std::unique_ptr<IModeFrame>(int mode)>;

    static constexpr int kAdvanced = 1;
    static constexpr int kHome = 2;
    static constexpr long kNotInitialized = static_cast<long>(0x80000011L);
    static constexpr long kFail = static_cast<long>(0x80004005L);
    static constexpr long kNotAvailable = static_cast<long>(0x8000065BL);

    // The process-wide controller, created on first call.
    static UIModeCtrl* Instance();
    // Deletes the process-wide controller; a second call does nothing.
    static void DestroyInstance();

    UIModeCtrl() = default;
    ~UIModeCtrl();
    UIModeCtrl(const UIModeCtrl&) = delete;
    UIModeCtrl& operator=(const UIModeCtrl&) = delete;

    // Takes the frame maker; E_FAIL without one.
    long Initialize(FrameFactory factory);
    // Opens the first frame: the advanced one for a tab request, else the stored user mode, else home.
    long showUI();
    // Shows the frame of the mode and tells the screens; E_FAIL for another mode or a failed notice.
    long switchtoUI(int mode, const std::wstring& tab);
    // The mode of "last_saved": 1 for "1", else 2.
    long getLastSelecteduimode(int* out);
    // Writes the mode as "last_saved" ("0" and E_FAIL for a mode other than 1 or 2).
    long setLastSelecteduimode(int mode);
    // The user preference "userpreferences.usermode" as a mode: "1" home, "2" advanced, else the last.
    long getStoredUserMode(int* out);

    // Reads "last_saved" from "preferences.xml" ("0" when the file cannot be read).
    void LoadFromConfig();
    // Writes "preferences.xml" with "last_saved", keeping the other children.
    void SetToConfig();
    // The preferences document with "last_saved" set.
    std::wstring ToXml();

    // Shows the advanced frame, hiding the home one.
    long switchToAdvanced();
    // Shows the home frame, hiding the advanced one.
    long switchToHome();
    // The mode's frame made the main window, created when needed; null when it cannot be had.
    IModeFrame* GetFrame(int mode);
    // Creates the mode's frame and makes it the main window.
    long CreateFrame(int mode);

    // The mode of the main window (the frame shown last), 0 before any.
    int GetMainMode() const { return m_mainMode; }
    // Whether the device list finished its first load (notices go out only then); true without one.
    void SetInitialLoadCheck(std::function<bool()> check);
    // The file of the preferences.
    static std::wstring PreferencesPath();

private:
    // Shows the mode's frame after hiding the other one.
    long SwitchTo(int mode);
    // Sends the two notices of a mode; E_FAIL when one answers 0.
    long Notify(const wchar_t* first, const wchar_t* second, const std::wstring& param);

    int m_initialized = 0;
    FrameFactory m_factory;
    std::unique_ptr<IModeFrame> m_advancedFrame;
    std::unique_ptr<IModeFrame> m_homeFrame;
    int m_mainMode = 0;
    std::wstring m_lastSaved;
    std::function<bool()> m_initialLoadDone;
};
