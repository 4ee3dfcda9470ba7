// A report list whose cells the user edits in place: a small editor laid over the cell, Enter or
// leaving it commits, Esc cancels, Tab and Shift+Tab (also Shift+Right and Shift+Left) move to the
// next or previous editable cell. The list never writes an edited text: it tells its owner, which
// writes the cell itself or asks for the cell to be edited again (ReopenEdit).
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTableWidget>

#include <vector>

// The codes of the list's protocol.
enum : int {
    EILN_CHANGED = 2541,
    EILN_UNCHANGED = 2542,
    EILM_NEXTCELL = 2545,
    EILM_PREVCELL = 2546,
    LVEN_BEGINEDIT = 2548,
    LVEN_ENDEDIT = 2549,
};

// What a notification of the protocol carries: who sent it, the cell and, for an ended edit that
// changed the text, that text and its length.
struct LvEditNotify {
    QObject* from = nullptr;
    int controlId = 0;
    int code = 0;
    int item = -1;
    int subItem = -1;
    bool hasText = false;
    QString text;
    int textLength = 0;
};

class CLVEditable;

// The editor laid over the cell being edited; made for each edit.
class CEditInList : public QLineEdit {
    Q_OBJECT
public:
    enum class End { Commit, Cancel, NextCell, PrevCell };

    explicit CEditInList(CLVEditable* list);

    // The editor's type (1 text, 2 digits, 3 phone number), its accepted characters (empty: any)
    // and its text limit.
    void SetEditType(int type, const QString& accepted, int limit);
    // The initial and current text; the initial width follows it.
    void SetText(const QString& text);
    // The larger of the width of the text shown now and the initial width.
    int GetIdealWidth() const;
    // Ends the edit with the request: nothing while it is already ending one.
    void EndEdit(End request);

    const QString& InitialText() const { return initial_; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // The text's width with the editor's margins.
    int TextWidth(const QString& text) const;

    CLVEditable* list_;
    int type_ = 1;
    QString accepted_;
    QString initial_;
    QString current_;
    int initialWidth_ = 0;
    bool busy_ = false;
};

class CLVEditable : public QTableWidget {
    Q_OBJECT
public:
    explicit CLVEditable(QWidget* parent = nullptr);
    ~CLVEditable() override;

    // The editor type of a column (0 not editable, 1 text, 2 digits, 3 phone number); the table
    // grows with zeros as needed.
    void SetColumnType(int column, int type);
    int ColumnType(int column) const;
    // Inserts a column of type 1 with its heading and width.
    void InsertColumn(int column, const QString& heading, int width);
    // Makes the cell current and begins its edit.
    bool EditCell(int row, int column);
    // Begins the edit of the current cell: whether one began.
    bool BeginEdit();
    // After the owner refused an ended edit: edits the cell again, unless an edit began since
    // (a move to another cell), which only clears that mark.
    void ReopenEdit();

    bool IsEditing() const { return editing_; }
    int CurrentRow() const { return row_; }
    int CurrentColumn() const { return column_; }
    // The editor while an edit runs, else null.
    CEditInList* Editor() const { return editor_; }
    // The list's control id, as its notifications carry it.
    int ControlId() const;

signals:
    // LVEN_BEGINEDIT and LVEN_ENDEDIT, to the owner.
    void beginEdit(const LvEditNotify& n);
    void endEdit(const LvEditNotify& n);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class CEditInList;
    // The editor's end notification (EILN_CHANGED or EILN_UNCHANGED) with its text.
    void OnEditEnd(int code, const QString& text);
    // The posted end: tells the owner of the current cell's end.
    void OnEditDone(int code);
    // The posted move to the next or previous editable cell.
    void OnEditMove(int code);
    // Places the editor over the current cell, as wide as its text.
    void PositionEditor();
    // A notification of the code for the current cell.
    LvEditNotify Notify(int code);
    // Drops the editor window.
    void DestroyEditor();
    // A column header resize while editing ends the edit; else the list is drawn again.
    void OnHeaderChanged();

    int row_ = -1;
    int column_ = -1;
    bool editing_ = false;
    bool fresh_ = false;
    bool positioning_ = false;
    QString committed_;
    CEditInList* editor_ = nullptr;
    std::vector<int> types_;
    // The item pressed when it was already selected and current: a release on it begins an edit.
    int pressRow_ = -1;
};
