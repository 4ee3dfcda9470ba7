// The wizard's process entry: the module's registration, the command line, the device hand-over, the
// wait on the string cache and the single instance.
#pragma once

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plat/types.h"

namespace lumo {

inline constexpr wchar_t kAppId[] = L"{9B9EB337-838E-4922-A266-F4E3A4736A38}";
inline constexpr wchar_t kLibId[] = L"{9E5E3598-67C7-4795-A7B2-6C47BDD9D060}";
inline constexpr wchar_t kLocaleCacheMutex[] = L"##LumoLocaleCache.Mutex##";
inline constexpr wchar_t kInstanceMutex[] = L"__==## Calder Lumora ##==__";
// The class the wizard's window is published under on the session bus.
inline constexpr wchar_t kWindowClass[] = L"LumoWizard";
inline constexpr DWORD kLocaleCacheWaitMs = 20000;

// The device handed over by the caller: the whole quoted text and its seven fields.
struct HandOver {
    std::wstring text;
    std::wstring Address, ConnectionType, DeviceSelect, MDL, MFG, ProductName, DeviceID;
};

// The quoted text right after "/QVR", quotes included; absent without one.
std::optional<std::wstring> HandOverText(std::wstring_view commandLine);
// A field's value: at the name's first occurrence, after ":", up to the next ";" (else the closing
// quote), trimmed; empty when it cannot be read.
std::wstring HandOverField(std::wstring_view text, std::wstring_view name);
// The hand-over of a command line; all empty without one.
HandOver ParseHandOver(std::wstring_view commandLine);

enum class Registration { none, regServer, unregServer, regServerPerUser, unregServerPerUser };
// The first registration token ("-" or "/" and the word, in any case).
Registration FindRegistration(std::wstring_view commandLine);
// The AppID keys and the type library of the module; `unregister` removes them.
HRESULT RegisterModule(bool perUser, bool unregister, const std::filesystem::path& module);

// Brings a window forward: enables a disabled one, shows a hidden one, restores a minimised one, else
// raises and activates it.
void ActivateWindow(QWidget* window);

// Runs the wizard window modally with the hand-over; what the process does in place of it in tests.
using WizardRunner = std::function<void(const HandOver& handOver, bool hasHandOver)>;

// Tells the user why the wizard cannot start in place of the start check's message box (tests).
using StartFailureTeller = std::function<void(const std::wstring& text)>;

// The process: registration, or the single instance and the wizard. The result is the exit code:
// 1 when the wizard cannot start (no private or runtime folder of the user's own, or its
// single-instance lock not made), which the teller and the error output say.
int LumoMain(std::wstring_view commandLine, const std::filesystem::path& module, const WizardRunner& runner,
             const StartFailureTeller& tell = {});

} // namespace lumo
