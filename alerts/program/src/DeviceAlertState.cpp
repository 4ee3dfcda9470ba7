#include "alertcore/DeviceAlertState.h"

#include <cstdio>

#include "common/MsXmlWrapper.h"
#include "plat/hex.h"

namespace Alert {

// Two digits a byte.
std::wstring AlertStatusItem::ValueText() const
{
    std::wstring text;
    for (unsigned char b : status) {
        wchar_t part[4];
        std::swprintf(part, 4, L"%.2x", static_cast<unsigned>(b));
        text += part;
    }
    return text;
}

// 16 hexadecimal digits back into the bytes.
bool AlertStatusItem::FromValueText(const std::wstring& text, AlertStatusItem& item)
{
    if (text.size() != 16 || text.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
        return false;
    for (std::size_t i = 0; i < 8; ++i)
        item.status[i] =
            static_cast<unsigned char>(plat::hexDigitValue(static_cast<char32_t>(text[2 * i])) << 4 |
                                       plat::hexDigitValue(static_cast<char32_t>(text[2 * i + 1])));
    item.valid = 1;
    return true;
}

// Valid on both sides and the first four bytes alike.
bool AlertStatusItem::Equals(const AlertStatusItem& other) const
{
    if (valid == 0 || other.valid == 0)
        return false;
    for (int i = 0; i < 4; ++i)
        if (status[i] != other.status[i])
            return false;
    return true;
}

// The tick first, then the item by its level bits (information before warning and error).
HRESULT DeviceAlertState::Update(AlertStatusItem item, DeviceStatusEntry entry, bool& added, bool& cleared,
                                 int tickCount)
{
    added = false;
    ++ticks;
    if (ticks == tickCount) {
        expired = true;
        return S_OK;
    }
    if (item.valid == 0)
        return E_FAIL;
    const unsigned char level = item.status[0];
    if ((level & AlertStatusItem::kInformation) != 0) {
        if (!items.empty()) {
            cleared = true;
            Clear();
        }
        return E_FAIL;
    }
    if ((level & (AlertStatusItem::kWarning | AlertStatusItem::kError)) == 0)
        return E_FAIL;
    for (const AlertStatusItem& known : items)
        if (known.Equals(item))
            return S_OK;
    items.push_back(std::move(item));
    device = std::move(entry);
    added = true;
    return S_OK;
}

// Empty, not expired, no ticks.
void DeviceAlertState::Clear()
{
    items.clear();
    expired = false;
    ticks = 0;
}

// Every item of this state found in the other.
HRESULT DeviceAlertState::ContainsAll(const DeviceAlertState& other, bool& result) const
{
    result = false;
    for (const AlertStatusItem& mine : items) {
        bool found = false;
        for (const AlertStatusItem& theirs : other.items)
            if (mine.Equals(theirs)) {
                found = true;
                break;
            }
        if (!found)
            return S_OK;
    }
    result = !items.empty();
    return S_OK;
}

// "state" children with id, value and descr.
HRESULT DeviceAlertState::SerializeItems(xmlNode* node, bool mayRead, bool write)
{
    if (node == nullptr)
        return E_FAIL;
    if (write) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            xmlNode* child = xmlNewChild(node, nullptr, BAD_CAST "state", nullptr);
            MsXmlWrapper::SetAttribute(child, L"id", std::to_wstring(i));
            MsXmlWrapper::SetAttribute(child, L"value", items[i].ValueText());
            MsXmlWrapper::SetAttribute(child, L"descr", items[i].message);
        }
        return S_OK;
    }
    if (!mayRead)
        return E_FAIL;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        std::wstring value, descr;
        MsXmlWrapper::GetAttribute(child, L"value", value);
        MsXmlWrapper::GetAttribute(child, L"descr", descr);
        AlertStatusItem item;
        AlertStatusItem::FromValueText(value, item);
        item.message = descr;
        items.push_back(std::move(item));
    }
    return S_OK;
}

} // namespace Alert
