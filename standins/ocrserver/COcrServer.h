// The OCR server: a document of pages built by text commands, recognised by Tesseract into the
// output kind its file name's extension names, with zone layouts found from Tesseract's block
// layout or handed in as zone files.
#pragma once

#include "OcrServerLib.h"
#include "frame/HelperModule.h"
#include "ocrcore/OcrDocument.h"
#include "plat/com_dispatch.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

scanframe::HelperModule& ocrServerModule();

class COcrServer : public plat::com::ComObject<plat::com::DispatchImpl<IQvrOcrServer>> {
public:
    COcrServer();
    ~COcrServer() override;

    HRESULT string_command(const BSTR& command, LONG* result) override;

private:
    struct Page {
        std::filesystem::path image;
        std::vector<ocrcore::Zone> zones;
    };

    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIQvrOcrServerInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;

    // One command by its name and argument text; true when it was done.
    bool run(const std::wstring& name, const std::wstring& argument);
    // The recogniser of the document's language, made when first needed.
    tesseract::TessBaseAPI* recogniser();
    bool findZones();
    bool saveZones(const std::filesystem::path& file) const;
    bool readLayout(const std::filesystem::path& file);
    bool recognise();

    scanframe::HelperModule::ObjectLock m_moduleLock;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::string m_language = "eng";
    std::string m_apiLanguage;
    std::filesystem::path m_input;       // the current page image
    std::vector<ocrcore::Zone> m_zones;  // zones found on the current page ([do_zones])
    std::vector<ocrcore::Zone> m_layout; // zones handed in for the next page ([layout])
    std::vector<Page> m_pages;           // the document
    std::filesystem::path m_output;
    ocrcore::DocumentKind m_kind = ocrcore::DocumentKind::Text;
    std::vector<int> m_zoneKinds; // kind of each found zone: 1 text, 2 graphic, 3 table
};
