// The application box's button strip: each entry of a page becomes a button (command 32797 + its
// place on the page) followed by a separator, its picture loaded from the entry's image file and
// its label on the right, labels above 20 characters shown as 17 and "...".
#pragma once

#include "kit/ToolBarKit.h"

#include <QImage>

#include <filesystem>
#include <map>
#include <string>

class CToolBarEx : public kit::ToolBarKit {
public:
    static constexpr int kFirstCommandId = 0x801D;
    static constexpr std::size_t kLabelLimit = 20;
    static constexpr std::size_t kShortenedLength = 17;

    explicit CToolBarEx(QWidget* parent = nullptr);

    // Deletes every toolbar item, from the last to the first.
    void RemoveAllButtons();
    // Makes the records, pictures and items of a page: a map from page key to an entry record with
    // `icon`, `isQvrCommonApp`, `isUserAddedApp`, `isLocalized`, `displayName` and `name`.
    template <class PageMap> void LoadToolBarImageList(PageMap pageMap)
    {
        BeginPage(pageMap.size());
        int k = 0;
        for (const auto& [key, info] : pageMap) {
            m_pageMap[key] = &*info;
            AppendPageEntry(k++, ImageFile(info->isQvrCommonApp, info->isUserAddedApp, info->icon),
                            info->isLocalized ? info->displayName : info->name);
        }
        SetTextOptions(TextOption::SelectiveTextOnRight, true);
    }
    // The full label of the first record with the command id; empty when none. Always true.
    bool GetButtonText(int id, std::wstring& text) const;
    // Marks each record shown at first when the toolbar holds its command. Always true.
    bool RefreshButtonPresence();
    // The label as shown: up to 20 characters whole, else the first 17 and "...".
    static std::wstring ShortenButtonLabel(const std::wstring& label);
    // The picture file of an entry: the built-ins' folder, the user programs' folder or the data
    // folder itself, with the icon's file name; empty when the icon is not a plain file name.
    static std::filesystem::path ImageFile(bool common, bool userAdded, const std::wstring& icon);
    // The first picture of an entry's file (a strip of squares gives its first square); null when
    // the file is empty or does not load.
    static QImage FirstSquare(const std::filesystem::path& file);
    // The last page loaded, by page key; the records stay their owners'.
    const std::map<int, const void*>& PageMap() const { return m_pageMap; }

protected:
    std::wstring ShownLabel(const std::wstring& label) const override { return ShortenButtonLabel(label); }

private:
    // Empties the records and the image list for a page of `count` entries.
    void BeginPage(std::size_t count);
    // Appends the button of page key k and its separator, with their records.
    void AppendPageEntry(int k, const std::filesystem::path& image, const std::wstring& label);

    std::map<int, const void*> m_pageMap;
};
