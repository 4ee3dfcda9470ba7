// A toolbar over a table of button records: each record keeps the button's description, its full
// label and whether it is shown at first. The toolbar's items are actions (buttons and separators)
// drawn from one image list; the text option puts each label to the right of its picture.
#pragma once

#include <QPixmap>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QToolButton;

namespace kit {

constexpr std::uint8_t TBSTATE_ENABLED = 0x04;
constexpr std::uint8_t TBSTYLE_BUTTON = 0x00;
constexpr std::uint8_t TBSTYLE_SEP = 0x01;

// One toolbar item as the toolbar holds it.
struct TBBUTTON {
    int iBitmap = -1;
    int idCommand = 0;
    std::uint8_t fsState = TBSTATE_ENABLED;
    std::uint8_t fsStyle = TBSTYLE_BUTTON;
    std::uintptr_t dwData = 0;
    std::intptr_t iString = 0;
};

// One button record.
struct ToolBarButtonInfo {
    TBBUTTON tbinfo;
    std::wstring btnText;
    bool bInitiallyVisible = false;
};

class ToolBarKit : public QToolBar {
public:
    enum class TextOption { NoTextLabels, TextLabels, SelectiveTextOnRight };

    explicit ToolBarKit(QWidget* parent = nullptr);
    ~ToolBarKit() override;

    // The number of toolbar items, separators included.
    int GetButtonCount() const;
    // Removes the item at the index; false when there is none.
    bool DeleteButton(int index);
    // Appends one item; a button's picture is the image list's entry iBitmap (none when out of range).
    void AddButton(const TBBUTTON& button);
    // The description of the item at the index; false when there is none.
    bool GetButton(int index, TBBUTTON& out) const;
    // The index of the button with the command id; -1 when the toolbar holds none.
    int CommandToIndex(int id) const;

    // The image list the buttons are drawn from.
    std::vector<QPixmap>& ImageList() { return m_images; }
    const std::vector<QPixmap>& ImageList() const { return m_images; }

    // Applies the text option; with update, the labels are put on the items at once.
    void SetTextOptions(TextOption option, bool update);
    TextOption GetTextOptions() const { return m_textOption; }
    // The text an item shows; empty for separators and without labels.
    QString ShownText(int index) const;
    // The button widget of the item; null for separators.
    QToolButton* ButtonAt(int index) const;

    // Called with a button's command id when it is pressed.
    void SetCommandHandler(std::function<void(int)> handler) { m_onCommand = std::move(handler); }
    // Asked for a button's tooltip by command id; false leaves the button without one.
    void SetToolTipHandler(std::function<bool(int, std::wstring&)> handler)
    {
        m_onToolTip = std::move(handler);
    }

    std::vector<ToolBarButtonInfo> m_ToolBarInfo;
    int m_nDefaultButtons = 0;

protected:
    // The label an item shows for its record's label; the whole label here.
    virtual std::wstring ShownLabel(const std::wstring& label) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts each record's label (or none) on the items.
    void applyLabels();

    std::vector<QPixmap> m_images;
    std::vector<TBBUTTON> m_items;
    TextOption m_textOption = TextOption::NoTextLabels;
    std::function<void(int)> m_onCommand;
    std::function<bool(int, std::wstring&)> m_onToolTip;
};

} // namespace kit
