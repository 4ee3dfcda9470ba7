// A4 test pages drawn offscreen.
#include "OcrPage.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace ocrtest {

namespace {

// The application fonts need, made once on the offscreen platform and kept to the process's end
// (it must not go with the other statics).
void ensureApplication()
{
    if (QGuiApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ocrtest";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace

const std::vector<std::string>& pageLines()
{
    static const std::vector<std::string> lines = {"Quarterly invoice summary", "Brown foxes jumping quickly",
                                                   "Scanner delivered seventeen pages"};
    return lines;
}

// 2480 x 3508 pixels, black text of 36 points on white.
void drawPage(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    ensureApplication();
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    {
        QPainter p(&page);
        QFont font("DejaVu Sans");
        font.setPixelSize(110);
        p.setFont(font);
        p.setPen(Qt::black);
        int y = 400;
        for (const std::string& line : lines.empty() ? pageLines() : lines) {
            p.drawText(240, y, QString::fromStdString(line));
            y += 260;
        }
    }
    page.save(QString::fromStdString(path.string()));
}

} // namespace ocrtest
