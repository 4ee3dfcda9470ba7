// The OCR benchmarks' peer: Tesseract straight over page images into one text file, its language
// data read once.
#pragma once

#include "ocrcore/OcrDocument.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace qvrbench {

class DirectTesseract {
public:
    DirectTesseract(std::vector<std::filesystem::path> pages, std::filesystem::path out)
        : pages_(std::move(pages)), out_(std::move(out))
    {
        ocrcore::useOneRecognitionThread();
        ready_ = api_.Init(ocrcore::systemTessdata().c_str(), "eng") == 0;
    }
    bool ready() const { return ready_; }

    void recognise()
    {
        std::ofstream out(out_);
        for (const std::filesystem::path& page : pages_) {
            Pix* pix = pixRead(page.c_str());
            api_.SetImage(pix);
            api_.SetSourceResolution(300);
            api_.Recognize(nullptr);
            std::unique_ptr<char[]> text(api_.GetUTF8Text());
            out << text.get();
            api_.Clear();
            pixDestroy(&pix);
        }
    }

private:
    std::vector<std::filesystem::path> pages_;
    std::filesystem::path out_;
    tesseract::TessBaseAPI api_;
    bool ready_ = false;
};

} // namespace qvrbench
