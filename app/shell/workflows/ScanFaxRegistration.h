// Registration of this computer for scan-to-PC and fax-to-PC on a device: the request documents,
// their exchange with a network device ("/QVR/ScanFaxToPC.cgi"), the reading of the answers, the
// messages to the user and the identifiers handed to the PC-scan and PC-fax settings. It keeps
// nothing between calls; make one on the stack for each use. Requests and answers carry PINs and
// passwords: they are never logged.
#pragma once

#include <cstdint>
#include <string>

class IUIManager;

class ScanFaxRegistration {
public:
    // The UI manager answers the page events and shows the messages; it must outlive the object.
    explicit ScanFaxRegistration(IUIManager* ui);

    bool PostScanFaxRequest(const std::wstring& host, const std::wstring& request, std::wstring* reply,
                            const std::wstring& path);
    bool RegisterScanToPc(const std::wstring& host, const std::wstring& userId, const std::wstring& pin,
                          const std::wstring& uniqueId, const std::wstring& type, bool silent,
                          std::wstring* result);
    bool SendScanToPcRegistration(const std::wstring& host, const std::wstring& request, bool silent,
                                  std::wstring* result);
    bool CheckCurrentScanUser(const std::wstring& host, std::wstring* currentUser);
    bool ReadLedDeviceUser(std::wstring* port, std::wstring* userId);
    bool RegisterFaxToPc(const std::wstring& host, const std::wstring& userId, const std::wstring& uniqueId,
                         std::wstring* instanceId, bool add);
    std::wstring BuildFaxToPcOptionXml(const std::wstring& option, bool* enabled);
    bool SendFaxToPcOption(const std::wstring& host, const std::wstring& request);

    // The request documents.
    static std::wstring ScanToPcRequest(const std::wstring& userId, const std::wstring& pin,
                                        const std::wstring& uniqueId, const std::wstring& type);
    static std::wstring CurrentUserRequest();
    static std::wstring UsbScanToPcRequest(const std::wstring& type);
    static std::wstring FaxToPcRequest(const std::wstring& userId, const std::wstring& uniqueId, bool add);
    // The PIN of a password for a device with a panel: the MD5 hex digest of its narrow form in a
    // zero-filled 32-byte buffer (cut to 31 bytes); empty for an empty password.
    static std::wstring PanelPin(const std::wstring& password);
    // A scan-to-PC unique id from the last eight bytes of a GUID, each in lower-case hex without
    // leading zeros; NewUniqueId takes a new random GUID.
    static std::wstring UniqueIdFromBytes(const std::uint8_t data4[8]);
    static std::wstring NewUniqueId();
    // The fax-to-PC unique id: padded with "0" on the right to 16 characters.
    static std::wstring PadFaxUniqueId(const std::wstring& id);

    static constexpr const wchar_t* kPath = L"/QVR/ScanFaxToPC.cgi";
    static constexpr const wchar_t* kNotResponding =
        L"Device is not responding. Please check that it is turned on and it's connection status.";
    static constexpr const wchar_t* kAnotherDevice = L"Another device answers at this address.";
    static constexpr const wchar_t* kFaxConflict =
        L"It is not possible to enable the fax receiving feature on this device due to following conflict:";
    static constexpr const wchar_t* kFaxOptionOff =
        L" Please check if [Fax To Pc] option is turned on or not, on the device.";
    static constexpr unsigned kIconInformation = 0x40;
    static constexpr unsigned kIconExclamation = 0x30;

    // Sends a page event with a tag text; the handler's result, its answer in `answer` (of
    // `answerChars` characters).
    int SendEvent(const wchar_t* controlId, const wchar_t* event, const std::wstring& data,
                  std::wstring* answer = nullptr, std::size_t answerChars = 10);
    // Translates the text and shows it with the style and no owner.
    void ShowTranslated(const std::wstring& text, unsigned type);

private:
    IUIManager* ui_;
};
