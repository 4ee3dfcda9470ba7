// Helpers of the status-monitor document reader that other parts use too: loading a document,
// reporting its parse error, the bracketed hexadecimal bytes of status codes, the suite's program
// folder and a file test.
#pragma once

#include <cstdint>
#include <string>

#include "plat/xml.h"

// Loads a document from a file with the blanks between elements dropped; no document when it
// cannot be read or parsed.
plat::xml::ParseResult CreateXmlDocument(const std::wstring& path);
// Logs the message, a blank and the reason the document did not parse.
void ReportXmlParseError(const plat::xml::ParseResult& result, const wchar_t* message);
// The hexadecimal digits of the text as one number; -1 for an empty text or another character.
int atoxi(const std::wstring& text);
// Bracketed pairs such as "[01][FF]" into up to 8 bytes (a bad pair gives 0xFF); false for an
// empty text. Bytes not written keep their value.
bool ParseHexBytes(const std::wstring& text, std::uint8_t (&bytes)[8]);
// The suite's program folder for the OEM flag and name; empty for an OEM name it does not know.
// Nothing is created.
std::wstring getQVRProgramFileDir(int oemFlag, const std::wstring& oemName);
// Whether a file or folder of that name exists.
bool FileExistsW(const std::wstring& path);
