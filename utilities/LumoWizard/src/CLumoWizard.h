// The wizard's only top-level window: header strip and three small buttons at the top, the page area,
// the status strip, the progress bar and three function buttons at the bottom. Controls are named by
// their ids; they grow and move in proportion to the window (its first size is its least).
#pragma once

#include <QDialog>
#include <QRect>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LumoEntry.h"
#include "LumoFrame.h"
#include "lumora/interfaces.h"
#include "plat/msgwindow.h"
#include "platbus/window.h"

namespace lumo {

class CAxDialogTool;
class LumoBalloon;

inline constexpr wchar_t kHandOverKey[] = L"Software\\ORVELScan\\CALDER Lumora";

// Writes the non-empty fields of a hand-over: texts as REG_SZ, the connection type and the device
// choice as REG_DWORD.
void StoreHandOver(const HandOver& handOver);

// The registered message that brings the wizard back to its home page.
inline constexpr wchar_t kHomeMessage[] = L"Lumo to Home Screen";

// The functions' page chains: six rows (one per home-page button 2051 to 2056) of five pairs of a
// page class id and a page style as texts. Pair 0 is fixed; pages fill pairs 1 to 4 with Next, and
// what they wrote stays until the process ends.
struct FunctionPair {
    std::wstring clsid;
    std::wstring style;
};
using FunctionRow = std::array<FunctionPair, 5>;
std::array<FunctionRow, 6>& FunctionTable();

// The engines' values kept between runs (HKCU's boot key) and the crop defaults of the paper of the
// country with that dialling code; the user's country's dialling code.
void LoadBootValues(IPropertyBag* engine, int countryCode);
void SaveBootValues(IPropertyBag* engine);
int UserCountryCode();

// The wizard is also the object its pages and engines talk to. Its references only count: the window
// lives as long as its owner keeps it, and it takes its pages off before it goes.
class CLumoWizard : public QDialog,
                    public IOleCommandTarget,
                    public IServiceProvider,
                    public IOleWindow,
                    public ILumoNotify {
public:
    explicit CLumoWizard(QWidget* owner = nullptr);
    ~CLumoWizard() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
    HRESULT Exec(const GUID* group, DWORD id, DWORD option, VARIANT* input, VARIANT* output) override;
    HRESULT QueryService(REFGUID service, REFIID riid, void** object) override;
    // The page area, where pages make their windows.
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT Notify(GUID component, BSTR key, VARIANT* value) override;
    HRESULT Update(DWORD window, DWORD flags, DWORD value) override;

    // The scan and the send engine the pages are loaded with (either may be null).
    void SetEngines(ComPtr<IPropertyBag> scan, ComPtr<IPropertyBag> send);
    // Pushes the home page as the stack's bottom: the wizard its site, loaded with the scan engine
    // and then the send engine.
    HRESULT PushHomePage(ComPtr<IObjectWithSite> home);
    // Takes every page off, the home page last.
    void ShutDownPages();

    // The background of the controls the wizard draws: the theme service's colour, else the system's.
    QColor FaceColour() const;
    // The header's texts after the logo or the function's label: the pages' titles, the last bold.
    std::vector<HeaderText> HeaderTexts() const;
    // The function label of the header (its first page's base.label), empty when none.
    QString FunctionLabel() const;
    // A window as the number services are given, and back (null for a number of no window).
    DWORD WindowId(QWidget* w) const;
    QWidget* WindowFromId(DWORD id) const;

    std::size_t PageCount() const { return m_pages.size(); }
    ComPtr<IObjectWithSite> TopPage() const { return m_pages.empty() ? nullptr : m_pages.back(); }
    int CurrentRow() const { return m_row; }
    int ChainPosition() const { return m_position; }

    void SetHandOver(const HandOver& handOver, bool given);
    const HandOver& GetHandOver() const { return m_handOver; }

    // Start-up: texts, fonts, layout, the stored hand-over and the bus publication.
    bool InitDialog();
    // The window's id in the wizard's table, as the 32-bit number services and notifications carry.
    plat::HWND Handle() const { return m_window.handle(); }

    // The hover text of the frame's own controls (empty: none).
    std::wstring TipText(int id) const;
    // The frame's hover balloons, the search hint over Func1 and whether it is up.
    CAxDialogTool* Tool() const { return m_tool; }
    LumoBalloon* SearchHint() const { return m_hint; }
    bool HintShown() const { return m_hintShown; }
    // Whether the login manager's sleep block is held (while a scan runs).
    bool HoldsSleepBlock() const { return m_sleepBlock >= 0; }
    // Esc is a command the wizard does not have: it only resets the hint.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The close box, Alt+F4 and a close handed on by a balloon: the close confirmation.
    void closeEvent(QCloseEvent* event) override;

private:
    enum Resize { sizeX = 1, sizeY = 2, moveX = 4, moveY = 8 };
    struct Placed {
        QWidget* widget;
        QRect start;
        int flags;
    };
    QWidget* Add(QWidget* w, int id, int x, int y, int cx, int cy, int flags);

    HRESULT OpenFunction(int row);
    HRESULT Next(VARIANT* input);
    // Makes a page of the class, gives it its style and the wizard as its site, loads it with the
    // engine and pushes it.
    HRESULT PushPage(const std::wstring& clsid, const std::wstring& style, IPropertyBag* engine);
    HRESULT PushPage(const CLSID& clsid, const std::wstring& style, IPropertyBag* engine);
    void TakeTopPageOff();
    void GoHome();
    HRESULT Search(const GUID* group);
    HRESULT OfferToTopPage(const GUID* group, DWORD id);
    void OpenHelp();
    void StartEngines();
    void StopEngines();
    void UpdateFaxAvailability();
    void FetchCapabilities();
    // A control's or key's command: the hint state reset, then the command executed.
    void Command(int id);
    void ResetHintState();
    void SetUpTips();
    void PlaceSearchHint();
    void HideSearchHint();
    void SearchHintPopped();
    bool ConfirmClose();
    void ScanBusy(bool busy);
    void JoinHelp(bool all);
    void CreateThemeService();
    void DrawHeader(QPainter& g, const QRect& r);
    void DrawStatus(QPainter& g, const QRect& r);
    QFont TextFont(QWidget* control, int points, int weight) const;
    void ShowAbout();
    void RefreshControls();
    bool HandleWindowMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result);

    std::vector<ComPtr<IObjectWithSite>> m_pages;
    int m_row = -1;
    int m_position = -1;
    ComPtr<IPropertyBag> m_scanEngine;
    ComPtr<IPropertyBag> m_sendEngine;
    ComPtr<IDispatch> m_theme;
    QWidget* m_area = nullptr;
    UINT m_homeMessage = 0;
    UINT m_capsMessage = 0;
    DWORD m_scanCookie = 0;
    DWORD m_sendCookie = 0;
    std::atomic<ULONG> m_refs{0};

    HandOver m_handOver;
    bool m_hasHandOver = false;
    QSize m_startSize;
    std::vector<Placed> m_placed;
    plat::MessageWindow m_window{[this](UINT m, plat::WPARAM w, plat::LPARAM l, plat::LRESULT& r) { return HandleWindowMessage(m, w, l, r); }};
    plat::bus::WindowPublication m_publication;

    CAxDialogTool* m_tool = nullptr;
    LumoBalloon* m_hint = nullptr;
    bool m_hintShown = false;
    int m_sleepBlock = -1;
    // Help files being opened, each on its thread, joined at the end.
    struct HelpOpen {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<HelpOpen> m_helpOpens;
};

} // namespace lumo
