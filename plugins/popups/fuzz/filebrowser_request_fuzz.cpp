// Feeds arbitrary text to the file browser as its dialog request; the page document it builds
// must parse and its file name must stay a plain one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FileBrowserDialogLogic.h"
#include "common/MsXmlWrapper.h"
#include "plat/filename.h"
#include "plat/text.h"

// One request.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring request = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const FileBrowserDialogLogic::Page page = FileBrowserDialogLogic::BuildPage(request);
    if (page.dialogName.empty() || plat::safeFileName(page.dialogName) != page.dialogName)
        std::abort();
    MsXmlWrapper parsed(page.text, false);
    if (!parsed.IsLoaded())
        std::abort();
    return 0;
}
