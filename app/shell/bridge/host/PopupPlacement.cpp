#include "PopupPlacement.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>

#include "ViewHost.h"

// The window's frame kept; its corner moved inside the screen's.
void PlaceAtScreenCorner(QWidget* window, int rightGap, int bottomGap)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect desk = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(desk.right() + 1 - rightGap - size.width(), desk.bottom() + 1 - bottomGap - size.height());
}

// The bridge's document information of the view's page.
bool ReadDocumentInfo(const QString& view, std::wstring& title, int& width, int& height)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    VARIANT answer;
    DISPPARAMS none{};
    if (server == nullptr ||
        server->CallScript(view, L"qvrDocumentInfo", &none, &answer) != IHtmlView::ScriptCall::Done ||
        answer.vt != VT_BSTR)
        return false;
    QJsonObject info =
        QJsonDocument::fromJson(QString::fromStdWString(answer.bstrVal.str()).toUtf8()).object();
    title = info.value(QLatin1String("title")).toString().toStdWString();
    width = info.value(QLatin1String("width")).toInt();
    height = info.value(QLatin1String("height")).toInt();
    return true;
}
