// The status engine object: its start, its end, its folders and its plain accessors.
#include "SMFactory.h"

#include "EngineText.h"
#include "UserLog.h"
#include "common/IniFile.h"
#include "plat/registry.h"
#include "statusmon/IPv4NetworkPrinterPort.h"
#include "statusmon/IPv6NetworkPrinterPort.h"
#include "statusmon/ModuleFiles.h"
#include "statusmon/USBPrinterPort.h"
#include "statusmon/smxmlparser.h"

using enginetext::cut;

namespace {

// The panel program's key of a model: SOFTWARE\Vistrel\<maker>\<model>.
std::wstring panelKey(const std::wstring& maker, const std::wstring& model)
{
    return L"SOFTWARE\\Vistrel\\" + maker + L"\\" + model;
}

// The folder of the "SMOptionPath" file under the panel program's key; false when the key does not
// open. `folder` stays as it is when the value cannot be read or is too long.
bool optionFolder(const std::wstring& maker, const std::wstring& model, std::wstring& folder)
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, panelKey(maker, model), SMFactory::GetRegistryAccessMask()) !=
        ERROR_SUCCESS)
        return false;
    const std::optional<std::wstring> value = key.getString(L"SMOptionPath");
    if (!value)
        return true;
    const std::wstring option = cut(*value, 255);
    const std::size_t slash = option.find_last_of(L"\\/");
    const std::wstring found = slash == std::wstring::npos ? std::wstring() : option.substr(0, slash);
    if (found.size() <= SMFactory::kPathLength)
        folder = found;
    return true;
}

} // namespace

// Everything at its start value; the driver strings empty.
// The engine of the status monitor.
std::unique_ptr<StatusEngine> StatusEngine::Create()
{
    return std::make_unique<SMFactory>();
}

SMFactory::SMFactory()
{
    m_driverStrings.Clear();
}

// The received document goes first, then the ports in their order.
SMFactory::~SMFactory()
{
    DeleteReceivedXml();
    m_ppi.clear();
    m_pti.clear();
    m_pUSBPrinterPort.reset();
    m_pIPv4PrinterPort.reset();
    m_pIPv6PrinterPort.reset();
    m_driverStrings.Clear();
}

// The program's folder.
const std::wstring& SMFactory::GetModuleFolder()
{
    m_szModuleDir = cut(ModuleFolder(), kPathLength - 1);
    return m_szModuleDir;
}

// The program's name without extension.
std::wstring SMFactory::GetModuleBaseName() const
{
    return ModuleBaseName();
}

// The option file's folder only in universal-driver mode with a user guide.
void SMFactory::SetCurrentModelDirectory(const std::wstring& modelName)
{
    if (m_bUniversalDriver == 1 && m_bUserGuideInstalled == 1) {
        std::wstring folder;
        if (!optionFolder(m_szMakerKey, modelName, folder))
            m_szModelDir.clear();
        else
            m_szModelDir = folder;
        return;
    }
    m_szModelDir = GetModuleFolder();
}

// The same read into the panel program's model folder.
void SMFactory::ReadOptionPath(const std::wstring& modelName)
{
    std::wstring folder = m_szGlintpadModelDir;
    if (!optionFolder(m_szMakerKey, modelName, folder))
        m_szGlintpadModelDir.clear();
    else
        m_szGlintpadModelDir = folder;
}

// Kept when 1 to 256 characters.
void SMFactory::SetMakerKey(const std::wstring& makerWord)
{
    if (!makerWord.empty() && makerWord.size() <= kKeyLength)
        m_szMakerKey = makerWord;
}

// The store has one view, readable on every processor.
REGSAM SMFactory::GetRegistryAccessMask()
{
    return KEY_READ;
}

// Kept when 1 to 127 characters.
void SMFactory::SetStatusText(const std::wstring& text)
{
    if (text.empty() || text.size() >= kStatusTextLength)
        return;
    std::lock_guard<std::mutex> l(m_statusTextLock);
    m_szStatusText = text;
}

// Removes the file and logs the outcome.
void SMFactory::DeleteReceivedXml()
{
    if (m_szReceivedXml.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(WidePath(m_szReceivedXml), ec);
    SMLOG(L"[%ls] is deleted - error=%d\n", m_szReceivedXml.c_str(), ec.value());
}

// A copy of the status key.
std::wstring SMFactory::GetStatusText() const
{
    std::lock_guard<std::mutex> l(m_statusTextLock);
    return m_szStatusText;
}

// A copy of the displayed message.
std::wstring SMFactory::GetLocalizedStatus() const
{
    std::lock_guard<std::mutex> l(m_statusTextLock);
    return m_szLocalizedStatus;
}

// The displayed message, cut to 255 characters.
void SMFactory::SetLocalizedStatus(const std::wstring& text)
{
    std::lock_guard<std::mutex> l(m_statusTextLock);
    m_szLocalizedStatus = cut(text, kLocalizedLength - 1);
}

// A copy of the general-message tag.
std::wstring SMFactory::GetGeneralTag() const
{
    std::lock_guard<std::mutex> l(m_statusTextLock);
    return m_szGeneralTag;
}

// A code of 1 to 3 characters, cut to the field's two.
void SMFactory::SetNation(const std::wstring& nation)
{
    if (!nation.empty() && nation.size() <= 3)
        m_szNation = cut(nation, 2);
}

// The shared-printer flag and its print server (255 characters).
void SMFactory::SetSharedPrinter(int flag, const std::wstring& server)
{
    m_bSharedPrinter = flag;
    m_szSharedServer = cut(server, 255);
}

// At most 259 characters.
void SMFactory::SetCommunity(const std::wstring& community)
{
    m_szCommunity = cut(community, 259);
}

// Anything of the name exists.
int NarrowFileExists(const std::wstring& path)
{
    return FileExistsW(cut(path, 511)) ? 1 : 0;
}
