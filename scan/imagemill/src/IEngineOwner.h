// What an engine tells its owner, the Kiln object, naming itself by its engine id: previews,
// progress, messages, finished pages and the end of a run. Called on the owner's thread.
#pragma once

#include "plat/types.h"

#include <string>

namespace imagemill {

class IEngineOwner {
public:
    // A preview image of the scan is ready.
    virtual void OnPreview(int id, LONG lPercents, const std::wstring& path) = 0;
    // The run went on to dPercents.
    virtual void OnProgress(int id, double dPercents) = 0;
    // A message of the script for the client.
    virtual void OnInfo(int id, const std::wstring& text) = 0;
    // The engine has new output files.
    virtual void OnPageCompleted(int id) = 0;
    // The run ended; hrIE is the status the image processor reported.
    virtual void OnCompleted(int id, HRESULT hrIE) = 0;

protected:
    ~IEngineOwner() = default;
};

} // namespace imagemill
