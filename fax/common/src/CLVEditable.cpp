// The list with in-place editing and its cell editor.
#include "faxcommon/CLVEditable.h"

#include "faxcommon/Beep.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kTextCharacters = 511;
constexpr char16_t kPhoneCharacters[] = u"*#-+() 0123456789";

// Whether Shift is down for the key event.
bool ShiftDown(const QKeyEvent* e)
{
    return e->modifiers() & Qt::ShiftModifier;
}

} // namespace

// --- CEditInList

CEditInList::CEditInList(CLVEditable* list) : QLineEdit(list->viewport()), list_(list)
{
    setObjectName(QStringLiteral("EditInList"));
    setFrame(true);
}

void CEditInList::SetEditType(int type, const QString& accepted, int limit)
{
    type_ = type;
    accepted_ = accepted;
    setMaxLength(limit);
    if (type == 2)
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

int CEditInList::TextWidth(const QString& text) const
{
    const QMargins m = textMargins();
    return fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 8;
}

void CEditInList::SetText(const QString& text)
{
    initialWidth_ = TextWidth(text);
    initial_ = text.left(kTextCharacters);
    current_ = initial_;
    setText(initial_);
}

int CEditInList::GetIdealWidth() const
{
    return std::max(TextWidth(text()), initialWidth_);
}

void CEditInList::EndEdit(End request)
{
    if (busy_)
        return;
    busy_ = true;
    QPointer<CLVEditable> list = list_;
    if (request == End::Cancel) {
        list->OnEditEnd(EILN_UNCHANGED, initial_);
    } else {
        current_ = text().left(kTextCharacters);
        list->OnEditEnd(current_ != initial_ ? EILN_CHANGED : EILN_UNCHANGED, current_);
        if (request == End::NextCell || request == End::PrevCell) {
            const int code = request == End::NextCell ? EILM_NEXTCELL : EILM_PREVCELL;
            QMetaObject::invokeMethod(
                list.data(), [list, code] { list->OnEditMove(code); }, Qt::QueuedConnection);
        }
    }
    busy_ = false;
}

bool CEditInList::event(QEvent* e)
{
    // Keys the dialog would otherwise take (Escape, Return) stay with the editor.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CEditInList::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        EndEdit(End::Commit);
        return;
    case Qt::Key_Escape:
        e->accept();
        EndEdit(End::Cancel);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ShiftDown(e)) {
            e->accept();
            EndEdit(e->key() == Qt::Key_Left ? End::PrevCell : End::NextCell);
            return;
        }
        break;
    default:
        break;
    }
    if (type_ == 3 && !e->text().isEmpty() && !accepted_.isEmpty()) {
        for (QChar c : e->text()) {
            if (c.unicode() >= 32 && !accepted_.contains(c)) {
                faxui::Beep();
                e->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}

void CEditInList::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        EndEdit(End::Commit);
}

// --- CLVEditable

CLVEditable::CLVEditable(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { OnHeaderChanged(); });
}

CLVEditable::~CLVEditable()
{
    DestroyEditor();
}

LvEditNotify CLVEditable::Notify(int code)
{
    LvEditNotify n;
    n.from = this;
    n.controlId = ControlId();
    n.code = code;
    n.item = row_;
    n.subItem = column_;
    return n;
}

int CLVEditable::ControlId() const
{
    return objectName().toInt();
}

void CLVEditable::SetColumnType(int column, int type)
{
    if (column < 0)
        return;
    if (static_cast<std::size_t>(column) >= types_.size())
        types_.resize(column + 1, 0);
    types_[column] = type;
}

int CLVEditable::ColumnType(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < types_.size() ? types_[column] : 0;
}

void CLVEditable::InsertColumn(int column, const QString& heading, int width)
{
    SetColumnType(column, 1);
    insertColumn(column);
    setHorizontalHeaderItem(column, new QTableWidgetItem(heading));
    setColumnWidth(column, width);
}

bool CLVEditable::EditCell(int row, int column)
{
    row_ = row;
    column_ = column;
    return BeginEdit();
}

bool CLVEditable::BeginEdit()
{
    if (ColumnType(column_) == 0) {
        DestroyEditor();
        editing_ = false;
        return false;
    }
    if (editing_)
        return false;
    if (row_ < 0 || row_ >= rowCount() || column_ >= columnCount())
        return false;
    editing_ = true;
    emit beginEdit(Notify(LVEN_BEGINEDIT));

    editor_ = new CEditInList(this);
    editor_->installEventFilter(this);
    switch (ColumnType(column_)) {
    case 2:
        editor_->SetEditType(2, QString(), 260);
        break;
    case 3:
        editor_->SetEditType(3, QString::fromUtf16(kPhoneCharacters), 45);
        break;
    default:
        editor_->SetEditType(1, QString(), 260);
        break;
    }
    const QTableWidgetItem* cell = item(row_, column_);
    editor_->setFont(font());
    editor_->SetText(cell ? cell->text().left(kTextCharacters) : QString());
    connect(editor_, &QLineEdit::textChanged, this, [this] { PositionEditor(); });
    PositionEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
    viewport()->update();
    fresh_ = true;
    return true;
}

void CLVEditable::ReopenEdit()
{
    if (fresh_) {
        fresh_ = false;
        return;
    }
    BeginEdit();
}

void CLVEditable::PositionEditor()
{
    if (!editor_ || positioning_)
        return;
    positioning_ = true;
    const QModelIndex index = model()->index(row_, column_);
    scrollTo(index);
    const QRect r = visualRect(index);
    const QRect c = viewport()->rect();
    const int right = std::min(r.left() + editor_->GetIdealWidth(), c.right() + 1);
    editor_->setGeometry(QRect(QPoint(r.left(), r.top() - 2), QPoint(right - 1, r.bottom() + 1)));
    positioning_ = false;
}

void CLVEditable::DestroyEditor()
{
    if (!editor_)
        return;
    CEditInList* e = editor_;
    editor_ = nullptr;
    e->removeEventFilter(this);
    e->disconnect(this);
    const bool hadFocus = e->hasFocus();
    e->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    e->deleteLater();
}

void CLVEditable::OnEditEnd(int code, const QString& text)
{
    editing_ = false;
    fresh_ = false;
    DestroyEditor();
    committed_ = text.left(kTextCharacters);
    QPointer<CLVEditable> self = this;
    QMetaObject::invokeMethod(
        this, [self, code] { self->OnEditDone(code); }, Qt::QueuedConnection);
}

void CLVEditable::OnEditDone(int code)
{
    LvEditNotify n = Notify(LVEN_ENDEDIT);
    if (code == EILN_CHANGED) {
        n.hasText = true;
        n.text = committed_;
        n.textLength = static_cast<int>(committed_.size());
    }
    emit endEdit(n);
}

void CLVEditable::OnEditMove(int code)
{
    editing_ = false;
    DestroyEditor();
    const int columns = columnCount();
    const int rows = rowCount();
    if (columns <= 0 || rows <= 0)
        return;
    int r = row_, c = column_;
    bool found = false;
    for (int step = 0; step <= columns * rows && !found; ++step) {
        if (code == EILM_NEXTCELL) {
            if (++c >= columns) {
                c = 0;
                if (++r >= rows)
                    r = 0;
                selectionModel()->setCurrentIndex(model()->index(r, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        } else {
            if (--c < 0) {
                c = columns - 1;
                if (--r < 0)
                    r = rows - 1;
                selectionModel()->setCurrentIndex(model()->index(r, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        found = ColumnType(c) != 0;
    }
    if (!found)
        return;
    EditCell(r, c);
    fresh_ = true;
}

void CLVEditable::OnHeaderChanged()
{
    if (editing_)
        setFocus(Qt::OtherFocusReason);
    else
        viewport()->update();
}

void CLVEditable::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        int focused = -1;
        const QModelIndex current = currentIndex();
        for (int r = rowCount() - 1; r >= 0; --r) {
            if (current.isValid() && current.row() == r) {
                focused = r;
                break;
            }
        }
        int column = -1;
        for (int c = 0; c < columnCount(); ++c) {
            if (ColumnType(c) != 0) {
                column = c;
                break;
            }
        }
        if (focused >= 0 && column >= 0) {
            EditCell(focused, column);
            e->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(e);
}

void CLVEditable::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    pressRow_ = index.isValid() && selectionModel()->isRowSelected(index.row(), QModelIndex()) &&
                        currentIndex().row() == index.row()
                    ? index.row()
                    : -1;
    QTableWidget::mousePressEvent(e);
}

void CLVEditable::mouseReleaseEvent(QMouseEvent* e)
{
    QTableWidget::mouseReleaseEvent(e);
    const QPoint at = e->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (pressRow_ < 0 || !index.isValid() || index.row() != pressRow_)
        return;
    pressRow_ = -1;
    if (editing_)
        setFocus(Qt::OtherFocusReason);
    row_ = index.row();
    column_ = columnAt(at.x());
    if (row_ >= 0 && column_ >= 0)
        BeginEdit();
}

void CLVEditable::resizeEvent(QResizeEvent* e)
{
    if (editing_ && !positioning_)
        setFocus(Qt::OtherFocusReason);
    QTableWidget::resizeEvent(e);
}

void CLVEditable::scrollContentsBy(int dx, int dy)
{
    if (editing_ && !positioning_)
        setFocus(Qt::OtherFocusReason);
    QTableWidget::scrollContentsBy(dx, dy);
}

bool CLVEditable::eventFilter(QObject* watched, QEvent* e)
{
    // Tab and Shift+Tab in the editor move between cells instead of between the dialog's controls.
    if (editor_ && watched == editor_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && editor_->hasFocus()) {
            if (e->type() == QEvent::KeyPress) {
                const bool back = k->key() == Qt::Key_Backtab || ShiftDown(k);
                QPointer<CEditInList> editor = editor_;
                QMetaObject::invokeMethod(
                    editor.data(),
                    [editor, back] {
                        editor->EndEdit(back ? CEditInList::End::PrevCell : CEditInList::End::NextCell);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, e);
}
