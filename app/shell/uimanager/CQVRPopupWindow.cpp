#include "CQVRPopupWindow.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QVBoxLayout>

#include "UIManager.h"
#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"

CQVRPopupWindow::CQVRPopupWindow(UIManager& manager, const Args& args, const PageFactory& pages)
    : QDialog(static_cast<QWidget*>(args.owner)), CQVRPopupDlg(manager, args), manager_(manager)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(474, 293);
    if (DialogHost()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    if (Arguments().noClose)
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                       ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
    SkinDialog(*this);
    if (!IsCreated() || !pages)
        return;
    page_ = pages(Arguments().screenId);
    if (!page_)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_->Widget());
    page_->loaded = [this](const std::wstring& title, int width, int height) {
        OnDocumentComplete(title, width, height);
    };
}

CQVRPopupWindow::~CQVRPopupWindow() = default;

// The popup factory of the UI manager.
void CQVRPopupWindow::Install(UIManager& manager, PageFactory pages)
{
    manager.SetPopupFactory(
        [pages](UIManager& m, const CQVRPopupArgs& args) -> std::unique_ptr<CQVRPopupDlg> {
            return std::make_unique<CQVRPopupWindow>(m, args, pages);
        });
}

// Loads the page and runs modally.
int CQVRPopupWindow::DoModal()
{
    if (!page_)
        return kIdCancel;
    page_->Load(CQVRPopupDlg::Page());
    if (auto hook = DialogHook<CQVRPopupWindow>::Get())
        return hook(*this);
    return exec();
}

// Sizes the window around its centre, names it and hands the page its data.
void CQVRPopupWindow::OnDocumentComplete(const std::wstring& title, int width, int height)
{
    const bool sized = width > 0 && height > 0;
    const QRect frame = frameGeometry();
    const Rect now{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    const Rect wanted = SizeAround(now, sized ? width : kDefaultWidth, sized ? height : kDefaultHeight);
    const QMargins border(geometry().left() - frame.left(), geometry().top() - frame.top(),
                          frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    setGeometry(QRect(QPoint(wanted.left, wanted.top), QPoint(wanted.right - 1, wanted.bottom - 1)) - border);
    setWindowTitle(QString::fromStdWString(CaptionFor(title)));
    VARIANT args[] = {VARIANT(Arguments().data)};
    DISPPARAMS params{args, nullptr, 1, 0};
    VARIANT answer;
    // Nothing is reported when the page has no OnPopupLoad; the popup stays.
    manager_.callJavaScript(L"OnPopupLoad", &params, &answer, Arguments().screenId.c_str());
}

IHtmlView::ScriptCall CQVRPopupWindow::CallScript(const std::wstring& method, DISPPARAMS* params,
                                                  VARIANT* result)
{
    return page_ ? page_->CallScript(method, params, result) : ScriptCall::NoDocument;
}

// The popup shows its own page only.
void CQVRPopupWindow::Navigate(const std::wstring& url)
{
    if (page_ && url == CQVRPopupDlg::Page())
        page_->Load(url);
}

void CQVRPopupWindow::GetClientSize(int& width, int& height)
{
    width = this->width();
    height = this->height();
}

void CQVRPopupWindow::Repaint()
{
    update();
}

// Ends with the page's code once the texts before it have been appended.
void CQVRPopupWindow::EndDialog(int code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { done(code); }, Qt::QueuedConnection);
}

// The append-text message, and the close request a page's logic sends (its Cancel), which ends
// the popup as its close box does; others are not handled.
long CQVRPopupWindow::SendMessageToWindow(unsigned msg, std::uintptr_t, std::intptr_t lParam)
{
    if (msg == kAppendTextMessage && lParam != 0)
        AppendReturnText(reinterpret_cast<const wchar_t*>(lParam));
    else if (msg == kCloseMessage)
        EndDialog(kIdCancel);
    return 0;
}

void CQVRPopupWindow::accept()
{
    if (MayEndByKey())
        done(kIdOk);
}

void CQVRPopupWindow::reject()
{
    if (MayEndByKey())
        done(kIdCancel);
}

void CQVRPopupWindow::closeEvent(QCloseEvent* e)
{
    done(kIdCancel);
    e->accept();
}
