// What the dialogs ask of the application: page events of the logic classes, message boxes,
// translations, the skin file, OEM texts, the selected device and the SNMP community. The UI
// manager provides it; until one is set the dialogs get the answers of an application that has
// none of these (no reply, no box, no translation, no device).
#pragma once

#include <string>

class ICredentialHost;
class QWidget;

class IDialogHost {
public:
    virtual ~IDialogHost() = default;

    // Message-box styles the dialogs use.
    static constexpr unsigned kIconError = 0x10;
    static constexpr unsigned kIconExclamation = 0x30;
    static constexpr unsigned kIconInformation = 0x40;

    // The selected device as the dialogs read it.
    struct SelectedDevice {
        bool valid = false;
        bool isUsb = false;
        std::wstring ip;
        int status = 0; // 5: the device does not answer
    };

    // Sends a page event to the logic class of the control id; its result, its reply in `reply`.
    virtual int OnExternalEvent(const std::wstring& controlId, const std::wstring& event,
                                const std::wstring& data, std::wstring& reply) = 0;
    // The application's message box with the text as it is; the button pressed.
    virtual int ShowMessageBox(const std::wstring& text, unsigned type, QWidget* owner) = 0;
    // The box with the text's translation; 0 and nothing shown when there is none.
    virtual int ShowLocalizedMessageBox(const std::wstring& text, unsigned type, QWidget* owner) = 0;
    // The box with the translation of a text with "^[tag]^" placeholders replaced by the values.
    virtual int ShowMessageBoxWithTags(const std::wstring& text, const std::wstring& tags,
                                       const std::wstring& values, unsigned type, QWidget* owner) = 0;
    // The translation of a text; false when none is produced.
    virtual bool GetLocalizedText(const std::wstring& text, std::wstring& out) = 0;
    // The translation with the tags replaced by the values; false when none is produced.
    virtual bool GetLocalizedTextWithTags(const std::wstring& text, const std::wstring& tags,
                                          const std::wstring& values, std::wstring& out) = 0;
    // Whether the user's language is written right to left.
    virtual bool IsRightToLeft() = 0;
    // The configured skin file; empty when none.
    virtual std::wstring SkinFilePath() = 0;
    // The OEM property of the dotted key; empty when it has no value.
    virtual std::wstring OemProperty(const std::wstring& key) = 0;
    // The selected device; not valid when none is selected.
    virtual SelectedDevice GetSelectedDevice() = 0;
    // The configured SNMP community; empty when none.
    virtual std::wstring SnmpCommunityName() = 0;
    // Opens a dialog of the application by its identifier ("FILE_OPEN", "DHTML_DLG", ...) with the
    // dialog data; its answer, and its result text in `result`. Nothing is opened without a host.
    virtual int ShowModalDlg(const std::wstring& dialogId, const std::wstring& data, std::wstring& result)
    {
        (void)dialogId, (void)data, (void)result;
        return 0;
    }
    // Whether the user's language needs wider controls for its longer texts.
    virtual bool IsLongTextLanguage() { return false; }
    // What the credential store asks of the application.
    virtual ICredentialHost* CredentialHost();
    // Makes the logic class of the screen ready; what it answers, 0 when there is none.
    virtual int InitializeScreen(const std::wstring& /*screenId*/) { return 0; }
};

// The process-wide host: the one set, else one that answers nothing. Never null.
IDialogHost* DialogHost();
// Sets the process-wide host; null goes back to the one that answers nothing.
void SetDialogHost(IDialogHost* host);

// The translation of a dialog text when one is produced and shorter than 255 characters, else
// the text itself.
std::wstring DialogText(const std::wstring& text);
// The translation of a text with its "^[tag]^" items replaced by the "^[value]^" items, in the
// same order; without a translation the text itself with the tags replaced.
std::wstring DialogTextWithTags(const std::wstring& text, const std::wstring& tags,
                                const std::wstring& values);
