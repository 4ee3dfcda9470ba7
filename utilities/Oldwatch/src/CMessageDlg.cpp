#include "CMessageDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDataManager.h"
#include "Oldwatch.h"
#include "common/IniFile.h"
#include "controls/DialogHook.h"
#include "controls/GuiThread.h"

namespace oldwatch {

CMessageDlg::CMessageDlg(const std::wstring& caption, const std::wstring& text, const std::wstring& button,
                         QWidget* parent)
    : QDialog(parent), m_caption(caption), m_message(text), m_button(button)
{
    Build();
}

CMessageDlg::CMessageDlg(QWidget* parent) : QDialog(parent)
{
    Build();
}

// Dialog 144 with the texts of its resource: text 1000 and OK on white.
void CMessageDlg::Build()
{
    setObjectName(QString::number(kIdd));
    setWindowTitle(QStringLiteral("Check the printer driver"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_text =
        new QLabel(QStringLiteral("The printer driver or the port that is supported by the Glintpad is not "
                                  "installed on this computer"),
                   this);
    m_text->setObjectName(QString::number(kIdText));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(300);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(kIdOk));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(kIdOk); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

void CMessageDlg::OnInitDialog()
{
    const Qt::LayoutDirection direction = gDataMgr.IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    m_text->setLayoutDirection(direction);
    m_ok->setLayoutDirection(direction);
    m_text->setAlignment(direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    m_text->setText(QString::fromStdWString(m_message));
    m_ok->setText(QString::fromStdWString(m_button));
    setWindowTitle(QString::fromStdWString(m_caption));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The hook's answer, or the button the user pressed (2 when the box was closed otherwise).
int CMessageDlg::DoModal()
{
    OnInitDialog();
    return DialogHook<CMessageDlg>::Run(*this);
}

namespace {

// The box on the GUI thread; the button's id.
int showBox(const std::wstring& title, const std::wstring& message, const std::wstring& button)
{
    int answer = 0;
    RunOnGuiThread([&] {
        CMessageDlg dialog(title, message, button);
        answer = dialog.DoModal();
    });
    return answer;
}

} // namespace

int ShowManagerMessage(const std::wstring& titleKey, const std::wstring& textKey,
                       const std::wstring& buttonKey)
{
    const std::wstring file = gDataMgr.ManagerLanguageFile();
    const IniFile texts(file, CharsetOfCodePage(CDataManager::GetCodePage(gDataMgr.LanguageCode())));
    auto text = [&](const std::wstring& key) { return Cut(texts.GetValueNoCase(L"msg", key), 511); };
    return showBox(text(titleKey), text(textKey), text(buttonKey));
}

// No title, the text as given, the language file's OK button.
int ShowManagerText(const std::wstring& message)
{
    const std::wstring file = gDataMgr.ManagerLanguageFile();
    const IniFile texts(file, CharsetOfCodePage(CDataManager::GetCodePage(gDataMgr.LanguageCode())));
    const std::wstring button = Cut(texts.GetValueNoCase(L"msg", L"OK_BUTTON"), 511);
    return showBox(L"", message, button.empty() ? L"OK" : button);
}

} // namespace oldwatch
