// The windows' font: Tahoma at a pixel height, or where it is missing a face of like width.
#pragma once

#include <QFont>
#include <QStringList>

// Tahoma of the pixel height and weight; Lato or DejaVu Sans Condensed stand in for it.
inline QFont TahomaFont(int pixelHeight, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Lato"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}
