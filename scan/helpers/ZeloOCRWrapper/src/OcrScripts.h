// The command scripts the Zelo wrapper sends the OCR server: creating the server, its settings,
// a zone layout handed over, the JPEG names of saved page images, and the commands' texts.
#pragma once

#include "OcrServerConnection.h"
#include "ZeloOCRWrapper/ZeloOCRWrapperLib.h"

#include <string>

namespace zeloocr {

using ocrserver_proxy::OcrServerConnection;

// Creates the server object into the connection: by the versioned ProgID, the plain one, then the
// class id; the last attempt's result.
HRESULT CreateOCRObject(OcrServerConnection& connection);
// The five settings commands; true when all were done.
bool SendSettings(OcrServerConnection& connection);
// Writes the windows to a zone file and sends "[layout](<file>)"; S_OK with no windows.
HRESULT SendLayout(OcrServerConnection& connection, LONG count, const tagRCGN_WINDOW* windows);

// A command with one number or one path.
std::wstring commandWith(const wchar_t* name, LONG value);
std::wstring commandWith(const wchar_t* name, const std::wstring& path, const wchar_t* tail = L"");
// "[fmttext](<format>,1,0)".
std::wstring formatCommand(LONG outputFormat);

// The JPEG of a single page: the document's extension (after the last "." that no "/" follows)
// replaced by ".jpg", or ".jpg" appended.
std::wstring singlePageJpeg(const std::wstring& document);
// The JPEG of page i of a run: the document without its extension, then "_<iii>.jpg".
std::wstring multiPageJpeg(const std::wstring& document, int page);

} // namespace zeloocr
