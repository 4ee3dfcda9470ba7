// The history tab and the log settings popup: delete all, the filters, refresh, the per-device
// summary, the CSV export and the history database's size.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "AlertConfigCall.h"
#include "AlertSettingsLogic.h"
#include "common/FileUtil.h"
#include "common/FunctionTrace.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "pluginframe/PluginModule.h"

namespace {

// The largest size the history library takes (its size is a 16-bit number).
constexpr long kLargestLogSize = 32767;

// A trace of the plug-in's logger.
FunctionTrace trace(const wchar_t* name)
{
    return FunctionTrace(PluginModule::Logger(), PluginModule::Component(), name);
}

// The history library's size change, in the apartment; true when it took it.
bool ChangeHistorySize(long size)
{
    AlertConfigCall call;
    auto history = call.Create<IAlertHistoryLog_CALDER>(CLSCTX_INPROC_SERVER);
    return history && SUCCEEDED(history->ChangeDBSize(static_cast<short>(std::min(size, kLargestLogSize))));
}

// One CSV field: a text a spreadsheet would run as a formula is made plain, and a field holding a
// separator, quote or line break is quoted.
std::wstring csvField(std::wstring field)
{
    if (!field.empty() && std::wstring(L"=+-@\t\r").find(field.front()) != std::wstring::npos)
        field.insert(0, 1, L'\'');
    if (field.find_first_of(L",\"\r\n") == std::wstring::npos)
        return field;
    return L"\"" + StringUtil::ReplaceAll(field, L"\"", L"\"\"") + L"\"";
}

// The page's rows (fields split by tabs, rows by line breaks) as CSV lines.
std::wstring csvRows(const std::wstring& rows)
{
    std::wstring out;
    std::size_t start = 0;
    while (start < rows.size()) {
        std::size_t end = rows.find(L'\n', start);
        if (end == std::wstring::npos)
            end = rows.size();
        std::wstring line = rows.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        start = end + 1;
        if (line.empty())
            continue;
        std::wstring csv;
        std::size_t f = 0;
        while (true) {
            const std::size_t tab = line.find(L'\t', f);
            csv += csvField(line.substr(f, tab == std::wstring::npos ? std::wstring::npos : tab - f));
            if (tab == std::wstring::npos)
                break;
            csv += L",";
            f = tab + 1;
        }
        out += csv + L"\r\n";
    }
    return out;
}

// Opens the file with its program; QVR_DOCUMENT_OPENER names another opener (tests).
void openDocument(const std::wstring& path)
{
    const char* opener = std::getenv("QVR_DOCUMENT_OPENER");
    plat::Process p;
    if (!p.start(opener != nullptr && *opener != '\0' ? opener : "xdg-open", {plat::toUtf8(path)}))
        plat::trace(L"AlertSettingsLogic: the exported file could not be opened");
}

} // namespace

// Asked first; the whole history deleted.
void AlertSettingsLogic::OnDeleteAllClick(std::wstring data, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnDeleteAllClick");
    t.Log(L"param = '" + data + L"'");
    if (Message(Localized(L"Delete all logs for all the devices ?") + L"\t", 36) == 7) {
        answer = L"FALSE";
        t.Log(L"result = FALSE");
        return;
    }
    AlertConfigCall call;
    auto history = call.Create<IAlertHistoryLog_CALDER>(CLSCTX_INPROC_SERVER);
    if (history && SUCCEEDED(history->DeleteAllAlertHistoryLogs())) {
        answer = L"TRUE";
        t.Log(L"result = TRUE");
        historyCleared_ = true;
        return;
    }
    answer = L"FALSE";
    t.Log(L"result = FALSE");
    Message(Localized(L"Unable to delete all the logs !") + L"\t", 48);
    historyCleared_ = false;
}

void AlertSettingsLogic::OnHistoryTypeChange(std::wstring data, std::wstring& answer)
{
    OnHistorySelChange(&AlertSettingsRecord::historyTypeFilter, data, answer);
}

void AlertSettingsLogic::OnHistoryDeviceChange(std::wstring data, std::wstring& answer)
{
    OnHistorySelChange(&AlertSettingsRecord::historyDeviceFilter, data, answer);
}

// A changed filter rebuilds the page on the history tab; the same value (in any case) does nothing.
void AlertSettingsLogic::OnHistorySelChange(std::wstring AlertSettingsRecord::*filter,
                                            const std::wstring& data, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnHistorySelChange");
    if (StringUtil::CompareNoCase(data, (*record_).*filter) == 0)
        return;
    (*record_).*filter = data;
    record_->selectedTab = L"history";
    if (GetUIXml())
        answer = L"true";
}

// The page rebuilt on the history tab.
void AlertSettingsLogic::OnHistoryRefresh(std::wstring, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnHistoryRefresh");
    record_->selectedTab = L"history";
    if (GetUIXml())
        answer = L"true";
}

// The tab to open.
void AlertSettingsLogic::OnSetHeader(std::wstring data, std::wstring& answer)
{
    record_->selectedTab = data;
    GetUIXml();
    answer = L"TRUE";
}

// One "[Enabled]" or "[Disabled]" per listed device.
void AlertSettingsLogic::OnGetSummary(std::wstring data, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnGetSummary");
    t.Log(L"+AlertSettingsLogic::OnGetSummary");
    const AlertSettingsRecord& r = *record_;
    std::list<DeviceData*> devices;
    if (m_uiManager != nullptr)
        m_uiManager->GetAllDevices(devices);
    const bool statusAlerts = r.alertOnWarning || r.alertOnError;
    for (const DeviceData* d : devices) {
        if (d == nullptr)
            continue;
        bool on;
        if (data == L"Email_Alert")
            on = statusAlerts && r.emailAlertEnabled;
        else
            on = statusAlerts || (r.alertOnPrinting && d->bisfromspooler != 0);
        answer += on ? L"[Enabled]" : L"[Disabled]";
    }
    t.Log(L" AlertSettingsLogic::OnGetSummary() >> result = " + answer);
    t.Log(L"-AlertSettingsLogic::OnGetSummary");
}

// The file browser for the path, then the header and the page's rows as UTF-16 CSV, opened.
void AlertSettingsLogic::OnExcelexport_getPath(std::wstring, std::wstring& answer)
{
    FunctionTrace t = trace(L"AlertSettingsLogic::OnExcelexport_getPath");
    if (m_uiManager == nullptr)
        return;
    std::wstring dlg;
    XmlText::SetTagValue(dlg, L"screenid", L"qvrfilebrowser");
    XmlText::SetTagValue(dlg, L"title", Localized(L"Export to file") + L" (CSV)");
    XmlText::SetTagValue(dlg, L"ctrl1text", L"(.csv)");
    XmlText::SetTagValue(dlg, L"mainbtntxt", L"Export");
    XmlText::SetTagValue(dlg, L"dlgname", L"alerthistoryexport");
    XmlText::SetTagValue(dlg, L"filter", L"CSV Files(*.csv)|*.csv");
    XmlText::SetTagValue(dlg, L"issaveas", L"1");
    XmlText::SetTagValue(dlg, L"filename", L"alert_history");
    XmlText::SetTagValue(dlg, L"defaultext", L".csv");
    const std::wstring data = L"<dlgdata>" + dlg + L"</dlgdata>";
    // The UI manager copies up to a whole answer into the buffer.
    std::vector<wchar_t> result(PluginFrame::kAnswerChars, 0);
    m_uiManager->showModalDlg(L"DHTML_DLG", data.c_str(), result.data());
    const std::wstring path(result.data());
    answer += path;
    if (path.empty())
        return;
    std::wstring reason;
    if (!FileUtil::ValidatePath(path, reason)) {
        Message(path + L", " + Localized(reason), 16);
        answer = L"false";
        return;
    }
    std::wstring text;
    for (const wchar_t* column : {L"Device name", L"Port", L"Date and Time", L"Severity", L"Description"})
        text += (text.empty() ? L"" : L",") + csvField(Localized(column));
    text += L"\r\n" + csvRows(GetCsvData());
    std::ofstream out;
    if (FileUtil::CreateParentFolder(path))
        out.open(plat::toUtf8(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        // The page is told the export did not happen.
        Message(path + L", " + Localized(L"The file cannot be written"), 16);
        answer = L"false";
        return;
    }
    out << "\xFF\xFE" << plat::toUtf16LeBytes(text);
    out.close();
    if (!out) {
        Message(path + L", " + Localized(L"The file cannot be written"), 16);
        answer = L"false";
        return;
    }
    openDocument(path);
}

// Nothing: the rows come from getCSVData.
void AlertSettingsLogic::OnWriteToCsv(std::wstring, std::wstring& answer)
{
    answer.clear();
}

// The page script's rows.
std::wstring AlertSettingsLogic::GetCsvData()
{
    if (m_uiManager == nullptr)
        return {};
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    VARIANT result;
    ::VariantInit(&result);
    m_uiManager->callJavaScript(L"getCSVData", &params, &result, L"main");
    std::wstring rows = result.vt == VT_BSTR ? result.bstrVal.str() : std::wstring();
    ::VariantClear(&result);
    return rows;
}

// The popup; "REFRESH" when the history was deleted from it.
void AlertSettingsLogic::OnLogPrefClick(std::wstring, std::wstring& answer)
{
    if (m_uiManager == nullptr)
        return;
    std::wstring dlg;
    XmlText::SetTagValue(dlg, L"screenid", L"alertlogsettings");
    const std::wstring data = L"<dlgdata>" + dlg + L"</dlgdata>";
    std::vector<wchar_t> result(PluginFrame::kAnswerChars, 0);
    m_uiManager->showModalDlg(L"DHTML_DLG", data.c_str(), result.data());
    if (historyCleared_) {
        historyCleared_ = false;
        answer = L"REFRESH";
    }
}

// The size checked (digits, at least 7 KB), the database shrunk when smaller, then saved; "true"
// when saved (the popup closes), "false" when the save failed and was told.
void AlertSettingsLogic::OnLogPrefSave(std::wstring data, std::wstring& answer)
{
    std::wstring size;
    XmlText::GetTagValue(data, L"filesize", size);
    if (size.empty()) {
        if (m_uiManager != nullptr)
            m_uiManager->ShowScreenMessageBox(
                (Localized(L"Maximum log file size cannot be empty !") + L"\t").c_str(), L"alertlogsettings",
                48);
        return;
    }
    if (size.find_first_not_of(L"0123456789") != std::wstring::npos) {
        if (m_uiManager != nullptr)
            m_uiManager->ShowMessageBoxLocalisedWithTags(
                L"^[Name]^ field only allows ^[VALID]^", L"^[Name]^^[VALID]^",
                (L"^[" + Localized(L"Maximum Log size") + L"]^^[0123456789]^").c_str(), 48, nullptr);
        return;
    }
    const long value = std::wcstol(size.c_str(), nullptr, 10);
    if (value < 7) {
        if (m_uiManager != nullptr)
            m_uiManager->ShowScreenMessageBox(
                (Localized(L"Log File Size should be atleast 7KB!") + L"\t").c_str(), L"alertlogsettings",
                48);
        return;
    }
    if (!PasswordCanBeKept()) {
        answer = L"false";
        return;
    }
    if (value < std::wcstol(record_->alertLogFileSize.c_str(), nullptr, 10))
        ChangeHistorySize(value);
    record_->alertLogFileSize = size;
    std::wstring enabled;
    XmlText::GetTagValue(data, L"enabled", enabled);
    record_->alertLogEnabled = enabled == L"1";
    std::wstring method;
    XmlText::GetTagValue(data, L"deletemethod", method);
    record_->alertLogDeleteMethod = method.empty() ? L"0" : method;
    if (SaveToConfig()) {
        answer = L"true";
        return;
    }
    Message(Localized(L"The alert settings took effect but could not be saved: they are lost when the "
                      L"program ends.") +
                L"\n" + configFilePath_,
            48);
    answer = L"false";
}
