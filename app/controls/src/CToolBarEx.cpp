#include "controls/CToolBarEx.h"

#include "common/FileUtil.h"
#include "plat/path.h"

#include <QImage>

// An empty strip with 24-pixel pictures.
CToolBarEx::CToolBarEx(QWidget* parent) : kit::ToolBarKit(parent)
{
    setIconSize(QSize(24, 24));
}

// Deletes the items from the last index down.
void CToolBarEx::RemoveAllButtons()
{
    for (int i = GetButtonCount() - 1; i >= 0; --i)
        DeleteButton(i);
}

// Two records per entry; no picture of an earlier page stays.
void CToolBarEx::BeginPage(std::size_t count)
{
    m_ToolBarInfo.clear();
    m_ToolBarInfo.resize(2 * count);
    m_nDefaultButtons = static_cast<int>(m_ToolBarInfo.size());
    ImageList().clear();
    m_pageMap.clear();
}

// The folder by kind, then the icon; a name with a folder part or a dot name stays outside.
std::filesystem::path CToolBarEx::ImageFile(bool common, bool userAdded, const std::wstring& icon)
{
    if (icon.empty() || icon == L"." || icon == L".." || icon.find_first_of(L"/\\") != std::wstring::npos)
        return {};
    std::filesystem::path file = plat::toPath(FileUtil::GetAllUsersFolder());
    if (file.empty())
        return {};
    if (common)
        file /= std::filesystem::path("UIScripts") / "images";
    else if (userAdded)
        file /= std::filesystem::path("CommonApps") / "images";
    return file / plat::toPath(icon);
}

// The file's first square, or a null picture.
QImage CToolBarEx::FirstSquare(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    QImage image(QString::fromStdString(file.string()));
    // A strip of square pictures: the first is as wide as the strip is high.
    if (!image.isNull() && image.width() > image.height())
        image = image.copy(0, 0, image.height(), image.height());
    return image;
}

// The first picture of the file, black made transparent; null when it does not load.
static QPixmap firstPicture(const std::filesystem::path& file)
{
    const QImage image = CToolBarEx::FirstSquare(file);
    if (image.isNull())
        return {};
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(picture.createMaskFromColor(Qt::black, Qt::MaskInColor));
    return picture;
}

// The button gets the entry's own picture, or none when it does not load.
void CToolBarEx::AppendPageEntry(int k, const std::filesystem::path& image, const std::wstring& label)
{
    const std::size_t i = 2 * static_cast<std::size_t>(k);
    int picture = -1;
    if (QPixmap loaded = firstPicture(image); !loaded.isNull()) {
        ImageList().push_back(loaded);
        picture = static_cast<int>(ImageList().size()) - 1;
    }
    AddButton({picture, kFirstCommandId + k, kit::TBSTATE_ENABLED, kit::TBSTYLE_BUTTON, 0, 0});
    if (i + 1 >= m_ToolBarInfo.size())
        m_ToolBarInfo.resize(i + 2);
    GetButton(GetButtonCount() - 1, m_ToolBarInfo[i].tbinfo);
    m_ToolBarInfo[i].btnText = label;
    m_ToolBarInfo[i].bInitiallyVisible = true;
    AddButton({0, 0, kit::TBSTATE_ENABLED, kit::TBSTYLE_SEP, 0, 0});
    GetButton(GetButtonCount() - 1, m_ToolBarInfo[i + 1].tbinfo);
    m_ToolBarInfo[i + 1].btnText.clear();
    m_ToolBarInfo[i + 1].bInitiallyVisible = true;
}

// The record's whole label.
bool CToolBarEx::GetButtonText(int id, std::wstring& text) const
{
    text.clear();
    for (const kit::ToolBarButtonInfo& record : m_ToolBarInfo) {
        if (record.tbinfo.idCommand == id && (record.tbinfo.fsStyle & kit::TBSTYLE_SEP) == 0) {
            text = record.btnText;
            break;
        }
    }
    return true;
}

// A button, or a separator with a command, is shown when the toolbar holds its command.
bool CToolBarEx::RefreshButtonPresence()
{
    for (kit::ToolBarButtonInfo& record : m_ToolBarInfo) {
        const bool separator = (record.tbinfo.fsStyle & kit::TBSTYLE_SEP) != 0;
        if (separator && record.tbinfo.idCommand < 1)
            record.bInitiallyVisible = true;
        else
            record.bInitiallyVisible = CommandToIndex(record.tbinfo.idCommand) >= 0;
    }
    return true;
}

// Long labels keep their first 17 characters.
std::wstring CToolBarEx::ShortenButtonLabel(const std::wstring& label)
{
    if (label.size() <= kLabelLimit)
        return label;
    return label.substr(0, kShortenedLength) + L"...";
}
