// A device's web server on port 80: GET of documents and pictures (into a buffer, into a file the
// caller names, or as text) and the multipart POST of a configuration document. Each request is one
// exchange that closes the connection: every request follows a Connect of its own. Every exchange
// goes through the one bounded device fetch (DeviceIO/DeviceFetch.h): the connection, a pause in
// the transfer and the whole exchange each end within 4000 ms, 5000 ms for a device in power-save
// mode, and the body within the fetch's ceiling. Bodies stay in memory; no credentials are sent.
#pragma once

#include <cstddef>
#include <string>

#include "DeviceIO/HttpReply.h"
#include "plat/types.h"

namespace Alert::DevIO {

class HTTPClient {
public:
    // The request flags: no cache write, keep connection, pragma no-cache.
    static constexpr DWORD kRequestFlags = 0x04000000 | 0x00400000 | 0x00000100;
    static constexpr long kTimeoutMs = 4000;
    static constexpr long kPowerSaveTimeoutMs = 5000;

    // No host, nothing open.
    HTTPClient();
    // Closes what is open.
    ~HTTPClient();
    // The host and the flags; the copy has nothing open.
    HTTPClient(const HTTPClient& other);
    HTTPClient& operator=(const HTTPClient& other);

    // Keeps the host (an address or host name) and sets the request flags. TRUE.
    int Initialize(std::wstring host);
    // Opens the session and the connection to the host's port 80; FALSE when the host is no host
    // name or address or does not take a connection within the time-out.
    int Connect();
    // Opens nothing (no credentials are kept). TRUE.
    int ConnectWithAuth(int attempt);
    // Closes the GET request, the connection and the session. TRUE.
    int DisConnect();
    // Chooses the next GET's time-out: 5000 ms for a device the power-save library reports asleep,
    // else 4000 ms. Only while a GET request is open.
    void SetHttpTimeOuts();

    // GET of the path: the body into *result (grown with realloc to the body's length and a zero
    // wide character; the caller frees it with free) and its length into returned; with toFile a
    // whole 200 answer's body also takes the place of fileOutput (SaveBody), and any other answer
    // leaves the file as it was. TRUE; FALSE without a connection, when the exchange fails or does
    // not end whole, when the device asks for a log-in, and with toFile for an answer other than
    // 200 and when the file cannot be written.
    int Get(std::wstring path, wchar_t*& result, DWORD& returned, int toFile, std::wstring fileOutput,
            int attempt);
    // GET of the path into a new byte array (the caller releases it with delete[]); the body's
    // length, 0 on failure.
    DWORD Get(std::wstring path, BYTE*& buffer);
    DWORD Get(std::wstring path, BYTE*& buffer, int attempt);
    // GET of the path as UTF-16 text into a new wide-character array with its terminator (the
    // caller releases it with delete[]); the body's length in bytes, 0 on failure or for a path of
    // 260 characters or more.
    DWORD Get(std::wstring path, wchar_t*& text, int attempt);
    // Does nothing. TRUE.
    int Put(std::wstring& first, std::wstring& second);
    // Multipart POST of the document (in the ANSI code page) to the path; TRUE when the device
    // answered 200. Everything is closed afterwards.
    int POST(std::wstring path, std::wstring& document, std::wstring& extra, int attempt);

    // The status of the last answer, 0 before one or when the last request got none.
    long LastStatus() const { return lastStatus_; }

protected:
    // What one GET brought.
    struct Answer {
        QVR::DeviceIO::HttpReply reply;
    };
    // Puts a whole 200 answer's body in the file's place at once (written beside it, then renamed
    // over it), so a reader sees the old file or the new one and an error page or a cut transfer
    // never replaces a good file; false, the file as it was, for any other answer or when it
    // cannot be written.
    static bool SaveBody(const Answer& answer, const std::wstring& file);
    // One GET of the path on the open connection into the answer; false when it failed (the
    // handles are then closed as the failure asks). A 401 before the second attempt ends in false
    // after ConnectWithAuth.
    bool Fetch(const std::wstring& path, int attempt, Answer& answer);
    // The time-out of the next request: the power-save library's answer for the host.
    long TimeoutOf() const;
    // Whether a connection is open for the next request.
    bool IsConnected() const { return connection_; }
    // The host Initialize kept.
    const std::wstring& Host() const { return host_; }
    // A program's own bounds: the whole exchange within deadlineFactor time-outs, bodies up to
    // maxBody bytes (by default one time-out and the fetch's ceiling).
    void SetBounds(long deadlineFactor, std::size_t maxBody);

private:
    std::wstring host_;
    bool connection_ = false;
    bool internet_ = false;
    bool getRequest_ = false;
    bool postRequest_ = false;
    DWORD flags_ = 0;
    long timeoutMs_ = kTimeoutMs;
    long lastStatus_ = 0;
    long deadlineFactor_ = 1;
    std::size_t maxBody_ = QVR::DeviceIO::HttpReply::kMaxBody;
};

} // namespace Alert::DevIO
