// A device's status-monitor document ("<model>.xml" in the "SM" folder of the suite's data folder)
// and the matching of eight status bytes against its status entries: the first entry whose pattern
// equals the device status under the entry's mask (default: bytes 1 to 3) wins.
//
// Two forms: the device I/O library's, which fetches a missing document from the device (over USB in
// 255-byte chunks, over HTTP as "/Glintpad/sm.xml"), and the help guide's reduced one, which never
// fetches the document, answers "UsbCableOff" when it cannot be read and takes every entry's
// element name as its topic, consulting no attribute.
#pragma once

#include "DeviceIO/DEV_INFO.h"

#include <cstdint>
#include <string>

class SMXMLHelper {
public:
    enum class Form { deviceIO, helpGuide };

    // The topic of a document that cannot be read (help-guide form).
    static constexpr const wchar_t* kNoDocument = L"UsbCableOff";
    static constexpr const wchar_t* kCableOff = L"Cable off";
    static constexpr const wchar_t* kNoStatus = L"Printer status not available";
    static constexpr const wchar_t* kNoMatch = L"Unknown Error";

    // The document path starts as the "SM" folder.
    explicit SMXMLHelper(Form form = Form::deviceIO);
    virtual ~SMXMLHelper() = default;
    SMXMLHelper(const SMXMLHelper&) = default;
    SMXMLHelper& operator=(const SMXMLHelper&) = default;

    // Names the device's document (its model, else printer name, else auxText7, as one file name)
    // and creates the "SM" folder; 1 when the document is there (readable, at least 30 bytes, the
    // root "StatusMonitorInfo" holding a "Status" list with entries). The device I/O form fetches a
    // missing one, or any other page in its place, from the device first (keeping the record): 1
    // when the status document came whole, 0 when it did not (no part of what came is kept). A
    // later lookup whose status matches no entry fetches the document once more, and a fetched
    // document that decodes the status neither is not kept.
    int Initialize(const DEV_INFO& info);
    // Matches the 8 status bytes (device I/O form): the matching entry's "STRING", "Unknown Error"
    // when none matches (TRUE); "Cable off" when the document cannot be read and "Printer status not
    // available" without a "Status" element (FALSE).
    int GetStatusString(const std::uint8_t* status, std::wstring& text);
    // Matches the 8 status bytes. Help-guide form: the entry's element name, or the fixed texts;
    // 1 when the document had a "Status" element. Device I/O form: entries need a "STRING"
    // attribute; a match gives its "GeneralMSG" (kind 0) or its element name (kind 1); an unread
    // document leaves the text; 1 when the document had a "Status" element.
    int GetStatusNode(const std::uint8_t* status, std::wstring& text, int* kind = nullptr);
    // Whether the last match's entry was a low-toner entry (device I/O form).
    void isTonerError(int& flag) const { flag = toner_; }
    // The error and warning flags: nothing sets them.
    void isError(int& flag) const { flag = error_; }
    void isWarning(int& flag) const { flag = warning_; }

    const std::wstring& GetDocumentPath() const { return path_; }

protected:
    // Whether the document can be read, holds at least 30 bytes and is a status document (its root
    // "StatusMonitorInfo" with a "Status" list holding entries).
    int isXMLExist() const;
    static int isStatusDocument(const std::wstring& path);
    // Points at a document file (a program that names its documents itself); it is never fetched.
    void UseDocument(const std::wstring& path)
    {
        path_ = path;
        canFetch_ = false;
    }
    // Points at the document already named: 1 when it is a status document, else fetched with
    // FetchInto and kept only when it is one. Lookups that match no entry then fetch it again.
    int OpenOrFetch();
    // Fetches the document from the device into `file`; whether it came whole.
    virtual bool FetchInto(const std::wstring& file);

private:
    // Fetches the document from the record's device into `path`; whether it came whole.
    static bool FetchDocument(const DEV_INFO& info, const std::wstring& path);
    // The lookup of both forms, fetching the document again when no entry matches (Lookup's comment).
    int Lookup(const std::uint8_t* status, std::wstring& text, int* kind, bool asString);
    // The lookup of the document as it is: the entry's "STRING" (asString), "GeneralMSG" or name.
    int Match(const std::uint8_t* status, std::wstring& text, int* kind, bool asString, bool& matched);

    Form form_;
    DEV_INFO device_;
    std::wstring path_;
    bool canFetch_ = false; // the document has a device to fetch it from
    bool fetched_ = false;  // fetched since it was named
    bool retried_ = false;  // a lookup fetched it again (or dropped it)
    int toner_ = 0;
    int error_ = 0;
    int warning_ = 0;
};
