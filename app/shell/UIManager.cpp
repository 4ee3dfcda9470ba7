#include "UIManager.h"

#include "common/Singleton.h"

// The process-wide UI manager, created on first call.
UIManager* UIManager::Instance()
{
    return Singleton<UIManager>::Instance();
}

namespace {

// Removes blanks at both ends of a text.
std::wstring trimBlanks(const std::wstring& s)
{
    std::size_t b = s.find_first_not_of(L' ');
    if (b == std::wstring::npos)
        return std::wstring();
    std::size_t e = s.find_last_not_of(L' ');
    return s.substr(b, e - b + 1);
}

} // namespace

// Fills the record from the selected device, or sets only its unique id to 0 when none is selected.
int UIManager::GetSelectedDevice(DeviceData& device)
{
    std::lock_guard<std::mutex> l(lock_);
    if (!selectedValid_) {
        device.uniqueid = 0;
        return selectedValid_;
    }
    device = selected_;
    device.modelname = trimBlanks(selected_.modelname);
    return 1;
}

// Makes the entry the selected device.
void UIManager::SetSelectedDevice(const DeviceData& entry)
{
    std::lock_guard<std::mutex> l(lock_);
    selected_ = entry;
    selectedValid_ = 1;
}

// Forgets the selected device.
void UIManager::ClearSelectedDevice()
{
    std::lock_guard<std::mutex> l(lock_);
    selected_ = DeviceData();
    selectedValid_ = 0;
}
