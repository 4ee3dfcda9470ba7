#include "TableGroup.h"

#include "InfoDocument.h"
#include "common/StringUtil.h"
#include "deviceio/TrayPaperRecord.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

#include <map>
#include <vector>

using QVR::DeviceIO::TrayPaperRecord;

namespace QVR::DetailInfo {

namespace {

constexpr int kNotReachable = 5;

// The row field a tray or paper command fills; null for a column that is not shown.
std::wstring* rowField(TrayPaperRecord& row, const std::wstring& command, bool& numeric, bool& level)
{
    const std::wstring c = plat::toLowerAscii(command);
    numeric = level = false;
    if (c == L"paperinfo/input" || c == L"trayinfo/name")
        return &row.name;
    if (c == L"paperinfo/capacity")
        return &row.capacity;
    if (c == L"paperinfo/size" || c == L"trayinfo/size")
        return &row.size;
    if (c == L"paperinfo/level") {
        level = true;
        return &row.level;
    }
    if (c == L"trayinfo/type")
        return &row.mediaType;
    numeric = true;
    if (c == L"paperinfo/feeddir" || c == L"trayinfo/feeddir")
        return &row.feedDir;
    if (c == L"paperinfo/xfeeddir" || c == L"trayinfo/xfeeddir")
        return &row.crossFeedDir;
    return nullptr;
}

// A "Child" row with every column attribute, empty.
xmlNode* appendRow(xmlNode* table, const std::vector<std::wstring>& names)
{
    xmlNode* row = plat::xml::appendElement(table, "Child");
    for (const std::wstring& n : names)
        InfoDocument::SetAttr(row, plat::toUtf8(n), L"");
    return row;
}

} // namespace

TableGroup::TableGroup(Kind kind, const wchar_t* name, const wchar_t* section)
    : kind_(kind), name_(name), section_(section)
{
}

// Registers under the group's name.
int TableGroup::InitGroup(ISubgrpMgr* manager)
{
    return InitGroupAs(manager, name_);
}

// The one event of the table groups.
int TableGroup::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                        wchar_t* result)
{
    (void)szControlId;
    (void)szData;
    (void)result;
    if (!szEvent || std::wstring(szEvent) != L"GROUP_LOAD")
        return 0;
    return LoadTable();
}

int PaperInfo::OnGroupLoad(const wchar_t* data, wchar_t* result)
{
    return OnEvent(nullptr, L"GROUP_LOAD", data, result);
}

int printinfo_order::OnGroupLoad(const wchar_t* data, wchar_t* result)
{
    return OnEvent(nullptr, L"GROUP_LOAD", data, result);
}

int SupliersInfo::OnGroupLoad(const wchar_t* data, wchar_t* result)
{
    return OnEvent(nullptr, L"GROUP_LOAD", data, result);
}

// Fills the section's dynamic table: the supported flag, one row per result, tray rows translated.
int TableGroup::LoadTable()
{
    const bool supplies = kind_ == Kind::Supplies;
    DeviceData selected = m_device;
    if (supplies) {
        IUIManagerServices::Instance()->GetSelectedDevice(&selected);
        if (selected.status == kNotReachable)
            return 0;
    }
    InfoDocument doc(m_document.path, m_document.root);
    std::vector<xmlNode*> sectionChildren = InfoDocument::Children(doc.Section(section_));
    if (sectionChildren.empty())
        return 1;
    xmlNode* table = sectionChildren.front();
    if (InfoDocument::Attr(table, "type") != L"TABLE_DYN")
        return 1;
    const std::wstring prefix = InfoDocument::Attr(table, "cmd");
    const bool trays = (kind_ == Kind::Paper && prefix.find(L"PaperInfo") != std::wstring::npos) ||
                       (kind_ == Kind::TrayOrder && prefix.find(L"TrayInfo") != std::wstring::npos);

    if (!supplies) {
        std::int32_t supported = 1;
        if (m_device.isusb) {
            if (m_usb)
                m_usb->Dispatch(L"TrayInfo/Supported", 0, &supported);
        } else {
            if (kind_ == Kind::Paper)
                noAnswer = 0;
            DetailResults names;
            supported = ExecuteCmd(L"TrayInfo/Name", names, &noAnswer) ? 1 : 0;
            if (!names.empty() && names.begin()->second.getStrVal().empty())
                supported = 0;
        }
        InfoDocument::SetAttr(table, "supported", supported ? L"1" : L"0");
    }

    std::vector<xmlNode*> rows = InfoDocument::Children(table);
    std::map<std::wstring, std::wstring> columns;
    std::vector<std::wstring> names;
    for (xmlNode* column : InfoDocument::Children(rows.empty() ? nullptr : rows.front())) {
        const std::wstring name = InfoDocument::Attr(column, "name");
        columns[name] = prefix + InfoDocument::Attr(column, "cmd");
        names.push_back(name);
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        xmlUnlinkNode(rows[i]);
        xmlFreeNode(rows[i]);
    }

    std::vector<TrayPaperRecord> records(kMaxRows);
    int rowCount = 0;
    QVR::DeviceIO::StatusMonitorInfoReader* reader = SourceReader(supplies ? selected : m_device);
    for (const auto& [name, command] : columns) {
        DetailResults results;
        int local = 0;
        bool ok = ExecuteCmd(command, results, kind_ == Kind::Paper ? &local : &noAnswer);
        if (kind_ != Kind::Paper && noAnswer)
            return stopped(); // the flag stays for the manager to read
        if (!ok)
            continue;
        const bool sizeColumn = command == L"PaperInfo/Size" || command == L"TrayInfo/Size";
        int row = 1;
        int read = 0;
        for (const auto& entry : results) {
            if (!supplies && read == kMaxRows)
                break;
            ++read;
            const auto& value = entry.second;
            std::vector<xmlNode*> children = InfoDocument::Children(table);
            if (static_cast<std::size_t>(row) >= children.size() && (supplies || sizeColumn))
                children.push_back(appendRow(table, names));
            xmlNode* child = static_cast<std::size_t>(row) < children.size() ? children[row] : nullptr;
            if (supplies) {
                std::wstring text = value.getStrVal();
                InfoDocument::SetAttr(child, plat::toUtf8(name), text);
                if (StringUtil::CheckChars(text) && reader && reader->showTonerLevel == 0)
                    InfoDocument::SetAttr(child, plat::toUtf8(name), L"255");
            } else {
                const std::wstring lower = plat::toLowerAscii(name);
                std::wstring text =
                    kind_ == Kind::Paper && (lower == L"capacity" || lower == L"level")
                        ? (m_device.isusb ? value.getStrVal() : std::to_wstring(value.getIntVal()))
                        : WithoutQuotes(value.getStrVal());
                bool numeric = false, level = false;
                if (trays && row - 1 < kMaxRows)
                    if (std::wstring* field = rowField(records[row - 1], command, numeric, level)) {
                        *field = numeric ? std::to_wstring(value.getIntVal()) : text;
                        if (level)
                            records[row - 1].levelBucket = L"-1";
                    }
                if (sizeColumn && rowCount < kMaxRows)
                    ++rowCount;
            }
            ++row;
        }
    }

    if (!supplies && trays && reader && SourceReader(m_device) != nullptr) {
        std::vector<TrayPaperRecord> translated;
        reader->BuildTrayPaperInfo(std::vector<TrayPaperRecord>(records.begin(), records.begin() + rowCount),
                                   translated);
        std::vector<xmlNode*> children = InfoDocument::Children(table);
        for (std::size_t i = 0; i < translated.size() && i + 1 < children.size(); ++i) {
            xmlNode* child = children[i + 1];
            const TrayPaperRecord& t = translated[i];
            if (kind_ == Kind::Paper) {
                InfoDocument::SetAttr(child, "Input", t.name);
                InfoDocument::SetAttr(child, "Capacity", t.capacity);
                InfoDocument::SetAttr(child, "Size", t.size);
                InfoDocument::SetAttr(child, "Level", t.levelBucket);
                InfoDocument::SetAttr(child, "Feeddir", t.feedDir);
                InfoDocument::SetAttr(child, "Xfeeddir", t.crossFeedDir);
            } else {
                InfoDocument::SetAttr(child, "Name", t.name);
                InfoDocument::SetAttr(child, "Type", t.mediaType);
                InfoDocument::SetAttr(child, "Size", t.size);
            }
        }
    }
    return 1;
}

} // namespace QVR::DetailInfo
