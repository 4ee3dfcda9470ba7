// The application's message box: a QMessageBox whose buttons, icon and default button come from a
// message-box style word, answering with the style's button numbers (1 OK, 2 Cancel, 6 Yes, 7 No).
#pragma once

#include <QMessageBox>

#include <string>

class QVRMessageBox : public QMessageBox {
public:
    static constexpr unsigned kRtlReading = 0x100000;
    // The box comes in front of the other windows and takes the focus when it is shown.
    static constexpr unsigned kSetForeground = 0x10000;
    static constexpr int kExtraHeight = 10;

    // A box owned by `owner`, with the caption, the text and the style; the style sheet file is
    // applied when it can be read.
    QVRMessageBox(QWidget* owner, const std::wstring& caption, const std::wstring& text, unsigned type,
                  const std::wstring& styleSheetFile);

    // Runs the box (or its test hook): the number of the button pressed, 0 when none.
    int DoModal();
    // DoModal where someone can answer the box; without a display (the offscreen or minimal
    // platform) and with no test hook, its text goes to the trace after `tag` and 0 is answered at
    // once, so a box nobody can answer never holds the program.
    int DoModalOrTrace(const std::wstring& tag);
    // Whether the box takes the foreground when it is shown.
    bool TakesForeground() const { return m_foreground; }
    // The answer of a pressed button.
    int AnswerOf(QAbstractButton* button) const;
    // The button with the answer, or null.
    QAbstractButton* ButtonFor(int answer) const;

protected:
    // Makes the box 10 pixels taller than its layout each time it is shown; a foreground box comes
    // in front and takes the focus.
    void showEvent(QShowEvent* event) override;

private:
    // Adds the buttons of the style's button group with their answers.
    void addButtons(unsigned type);

    bool m_foreground = false;
};
