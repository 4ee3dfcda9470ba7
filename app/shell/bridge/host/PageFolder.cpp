#include "PageFolder.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "Config/IConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace fs = std::filesystem;

// The page folder and the program folder its layouts come from.
PageFolder::PageFolder(fs::path folder, fs::path programFolder)
    : folder_(std::move(folder)), programFolder_(std::move(programFolder))
{
}

// Whether the page folder exists.
bool PageFolder::Exists() const
{
    std::error_code ec;
    return fs::is_directory(folder_, ec);
}

// The recorded choice, then the copy and the new record when it names another layout.
bool PageFolder::InstallLayout(bool rightToLeft)
{
    std::wstring entry, stored;
    if (IConfigMgr::IGetConfigData(1, L"UI", L"ScriptUpdater", entry) == 0 && !entry.empty()) {
        MsXmlWrapper doc(entry, false);
        if (doc.IsLoaded())
            doc.SelectAttribute(L"//ScriptUpdater/scriptfolder", L"name", stored);
    }
    const std::wstring layout = rightToLeft ? L"HTML Layouts_RTL" : L"HTML Layouts";
    if (!stored.empty() && plat::toLowerAscii(stored) == plat::toLowerAscii(layout))
        return true;
    if (!CopyLayout(layout, stored)) {
        plat::trace(L"PageFolder::InstallLayout: the layout could not be copied: " + layout);
        return false;
    }
    std::wstring text = L"<ScriptUpdater><scriptfolder name = \"" + layout + L"\"/></ScriptUpdater>";
    IConfigMgr::ISetConfigData(1, L"UI", L"ScriptUpdater", text);
    return true;
}

// Copies the layout into a new folder, carries the user's entries over and swaps it in.
bool PageFolder::CopyLayout(const std::wstring& layout, const std::wstring& previous)
{
    std::error_code ec;
    fs::path source = programFolder_ / plat::toPath(layout);
    if (!fs::is_directory(source, ec)) {
        failure_ = L"no layout folder " + plat::toWide(source);
        plat::trace(L"PageFolder::CopyLayout: " + failure_);
        return false;
    }
    fs::path staging = folder_;
    staging += ".new";
    fs::remove_all(staging, ec);
    fs::create_directories(folder_.parent_path(), ec);
    fs::copy(source, staging, fs::copy_options::recursive, ec);
    if (ec) {
        failure_ = plat::fromUtf8(ec.message());
        plat::tracef("PageFolder::CopyLayout: copy failed: %s", ec.message().c_str());
        fs::remove_all(staging, ec);
        return false;
    }
    if (Exists()) {
        // The user's files (credentials, the cache index ...) are in no layout: keep them.
        fs::path before = previous.empty() ? fs::path() : programFolder_ / plat::toPath(previous);
        for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
            fs::path name = e.path().filename();
            std::error_code ec2;
            if (fs::exists(fs::symlink_status(staging / name, ec2)) ||
                (!before.empty() && fs::exists(fs::symlink_status(before / name, ec2))))
                continue;
            fs::rename(e.path(), staging / name, ec2);
        }
        fs::path old = folder_;
        old += ".old";
        fs::remove_all(old, ec);
        fs::rename(folder_, old, ec);
        if (ec) {
            fs::remove_all(staging, ec);
            return false;
        }
        fs::rename(staging, folder_, ec);
        if (ec) {
            fs::rename(old, folder_, ec);
            return false;
        }
        // The pages replaced are the program's own copies: none of them goes to the user's trash.
        fs::remove_all(old, ec);
        return true;
    }
    fs::rename(staging, folder_, ec);
    return !ec;
}

// Saves the language information; writes the text directly when the document could not be saved.
// False, with the system's word in Failure(), when neither could write it or the folder cannot be
// written (a file that held the text already is not written again): the settings screens could not
// write their pages beside it either.
bool PageFolder::WriteLangInfo(const std::wstring& locale, const std::wstring& longString)
{
    std::wstring text = L"<langinfo>" + XmlText::MakeTag(L"langid", locale) +
                        XmlText::MakeTag(L"longstring", longString) + L"</langinfo>";
    fs::path file = folder_ / "langinfo.xml";
    std::error_code ec;
    MsXmlWrapper doc(text, false);
    if (doc.IsLoaded() && (fs::create_directories(folder_, ec) || fs::is_directory(folder_, ec)) &&
        doc.Save(plat::toWide(file))) {
        if (::access(folder_.c_str(), W_OK) == 0)
            return true;
        failure_ = plat::fromUtf8(std::generic_category().message(errno));
        plat::trace(L"PageFolder::WriteLangInfo: " + plat::toWide(folder_) + L" cannot be written: " + failure_);
        return false;
    }
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) {
        out << plat::toUtf8(text);
        out.close();
        if (out)
            return true;
    }
    const int error = errno != 0 ? errno : EIO;
    failure_ = plat::fromUtf8(std::generic_category().message(error));
    plat::trace(L"PageFolder::WriteLangInfo: " + plat::toWide(file) + L" cannot be written: " + failure_);
    return false;
}
