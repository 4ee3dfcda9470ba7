#include "commands/MacroParams.h"

#include <vector>

#include "common/DeviceData.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring MacroParams::kOpen = L"^[";
const std::wstring MacroParams::kClose = L"]^";

namespace {

// The size of a dialog's result buffer.
constexpr std::size_t kPathChars = 260;

} // namespace

// Collects the element names in order, then takes each name's first element's content.
void MacroParams::Parse(const std::wstring& text)
{
    std::vector<std::wstring> names;
    std::size_t pos = 0;
    while (true) {
        std::size_t lt = text.find(L'<', pos);
        if (lt == std::wstring::npos)
            break;
        std::size_t gt = text.find(L'>', lt);
        if (gt == std::wstring::npos)
            break;
        std::wstring tag = text.substr(lt, gt - lt + 1);
        std::wstring closing = L"</" + tag.substr(1);
        std::size_t close = text.find(closing, gt + 1);
        if (close == std::wstring::npos)
            break;
        names.push_back(tag.substr(1, tag.size() - 2));
        pos = close + closing.size();
    }
    for (const std::wstring& name : names) {
        std::wstring open = L"<" + name + L">";
        std::wstring closing = L"</" + name + L">";
        std::size_t start = text.find(open) + open.size();
        std::size_t end = text.find(closing);
        values_[name] = end >= start ? text.substr(start, end - start) : std::wstring();
    }
}

// Replaces every macro with its value.
std::wstring MacroParams::Expand(const std::wstring& text) const
{
    std::wstring out;
    ExpandChecked(text, out, [](const std::wstring&) { return true; });
    return out;
}

// Replaces every macro, refusing values that would step out of the key.
bool MacroParams::ExpandKeyPath(const std::wstring& text, std::wstring& out) const
{
    return ExpandChecked(text, out, [](const std::wstring& value) {
        return value.find(L'\\') == std::wstring::npos && value.find(L"..") == std::wstring::npos;
    });
}

// Copies the text, putting each macro's value in its place; an unclosed macro stays as written.
bool MacroParams::ExpandChecked(const std::wstring& text, std::wstring& out,
                                const std::function<bool(const std::wstring&)>& accept) const
{
    out.clear();
    std::size_t open = text.find(kOpen);
    out += text.substr(0, open);
    while (open != std::wstring::npos) {
        std::size_t close = text.find(kClose, open + kOpen.size());
        if (close == std::wstring::npos) {
            out += text.substr(open);
            break;
        }
        std::size_t nameStart = open + kOpen.size();
        std::size_t next = close + kClose.size();
        std::wstring value =
            EvaluateMacro(text.substr(open, next - open), text.substr(nameStart, close - nameStart));
        if (!accept(value))
            return false;
        out += value;
        open = text.find(kOpen, next);
        out += text.substr(next, open == std::wstring::npos ? std::wstring::npos : open - next);
    }
    return true;
}

// The selected device's value, a picked file or folder, or the macro text itself.
std::wstring MacroParams::EvaluateMacro(const std::wstring& macro, const std::wstring& name) const
{
    DeviceData device;
    IUIManagerServices::Instance()->GetSelectedDevice(&device);
    if (name == L"IP_ADDRESS")
        return device.isipv6 == 1 ? device.ipv6absoluteaddr : device.ipaddress;
    if (name == L"PORT")
        return device.portname;
    if (name == L"IP_OR_PORT")
        return device.isusb == 1 ? device.portname : device.ipaddress;
    if (name == L"PRN_NAME")
        return device.printername;
    if (name == L"MODEL_SHORT")
        return device.modelname;
    if (name == L"MODEL_NAME") {
        std::wstring model = device.modelname.find(device.manufacturer) == std::wstring::npos
                                 ? device.manufacturer + L" " + device.modelname
                                 : device.modelname;
        std::wstring full;
        IUIManagerServices::Instance()->GetFullModelName(model, full, device.manufacturer);
        return full;
    }
    if (name == L"FILE") {
        auto it = values_.find(L"filter");
        std::wstring filter = it != values_.end() ? it->second : L"All Files(*.*)|*.*";
        return PickPath(L"FILE_OPEN", L"<dlgdata><filter>" + filter + L"</filter></dlgdata>");
    }
    if (name == L"FOLDER")
        return PickPath(L"FOLDER_OPEN", L"");
    return macro;
}

// Shows the file or folder dialog through the UI manager.
std::wstring MacroParams::PickPath(const wchar_t* dialogId, const std::wstring& dialogData)
{
    wchar_t result[kPathChars] = {};
    if (IUIManagerServices::Instance()->showModalDlg(dialogId, dialogData.c_str(), result) != 1)
        return {};
    result[kPathChars - 1] = L'\0';
    return result;
}
