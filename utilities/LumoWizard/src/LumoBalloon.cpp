#include "LumoBalloon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace lumo {
namespace {

// The text as rich text: escaped, its <A> parts links, its line breaks kept.
QString richText(const QString& text)
{
    QString out;
    int at = 0;
    while (true) {
        const int open = text.indexOf(QLatin1String("<A>"), at, Qt::CaseInsensitive);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1String("</A>"), open + 3, Qt::CaseInsensitive);
        if (close < 0) {
            out += text.mid(at).toHtmlEscaped();
            break;
        }
        out += text.mid(at, open - at).toHtmlEscaped();
        out += QLatin1String("<a href=\"link\">") + text.mid(open + 3, close - open - 3).toHtmlEscaped() +
               QLatin1String("</a>");
        at = close + 4;
    }
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

} // namespace

LumoBalloon::LumoBalloon(QWidget* dialog, int maxWidth, bool closeButton)
    : QWidget(dialog, Qt::ToolTip | Qt::FramelessWindowHint), m_dialog(dialog)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 8, 10);
    grid->setHorizontalSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    m_text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_text->setMaximumWidth(maxWidth);
    connect(m_text, &QLabel::linkActivated, this, [this] {
        if (onLink)
            onLink();
    });
    grid->addWidget(m_icon, 0, 0);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(m_text, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    if (closeButton) {
        m_close = new QToolButton(this);
        m_close->setObjectName(QStringLiteral("close"));
        m_close->setText(QStringLiteral("\u00D7"));
        m_close->setAutoRaise(true);
        grid->addWidget(m_close, 0, 2, Qt::AlignRight | Qt::AlignTop);
        connect(m_close, &QToolButton::clicked, this, [this] {
            hide();
            if (onClosed)
                onClosed();
        });
    }
    SetTitle({}, false);
}

void LumoBalloon::SetTitle(const QString& title, bool infoIcon)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    if (infoIcon)
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    m_icon->setVisible(infoIcon && !title.isEmpty());
}

void LumoBalloon::SetText(const QString& text)
{
    m_plain = text;
    m_text->setText(richText(text));
}

QString LumoBalloon::Text() const
{
    return m_plain;
}

void LumoBalloon::ShowAt(const QPoint& corner)
{
    adjustSize();
    move(corner);
    show();
    raise();
}

void LumoBalloon::paintEvent(QPaintEvent*)
{
    // Square and opaque: it needs no compositing desktop.
    QPainter g(this);
    g.fillRect(rect(), QColor(0xFF, 0xFF, 0xE1));
    g.setPen(QColor(0x76, 0x76, 0x76));
    g.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LumoBalloon::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    QPointer<QWidget> owner = m_dialog ? m_dialog->window() : nullptr;
    QMetaObject::invokeMethod(
        qApp,
        [owner] {
            if (owner)
                owner->close();
        },
        Qt::QueuedConnection);
}

} // namespace lumo
