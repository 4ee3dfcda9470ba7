// Turns a device's 8 status bytes into words with the description file StatusInfo.xml of the
// UIScripts folder.
#pragma once

#include <string>

#include <libxml/tree.h>

namespace Alert {

class StatusInfoDecoder {
public:
    // The number of status bytes.
    static constexpr int kStatusBytes = 8;

    // Keeps the pointer to the caller's 8 bytes, which must outlive the decoder.
    explicit StatusInfoDecoder(const unsigned char* status);

    // Appends the words of the named node; 1 when something was decoded, 0 otherwise.
    int Decode(const std::wstring& nodeName, std::wstring& text);
    // Decode of "statustype".
    int DecodeStatusType(std::wstring& text);

    // The description file's path.
    const std::wstring& FilePath() const { return path_; }

private:
    int DecodeNode(xmlDoc* doc, xmlNode* node, std::wstring& text);
    int DecodeBits(xmlNode* node, std::wstring& text);
    int DecodeValue(xmlDoc* doc, xmlNode* node, std::wstring& text);
    int DecodeSubStatus(xmlDoc* doc, const std::wstring& nodeName, std::wstring& text);
    // The byte the node's "loc" names; false when it names none of the 8.
    bool StatusByte(xmlNode* node, unsigned char& byte) const;

    const unsigned char* status_;
    std::wstring path_;
};

} // namespace Alert
