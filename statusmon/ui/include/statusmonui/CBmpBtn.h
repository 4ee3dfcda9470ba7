// A push button drawn from a four-image strip (normal, hover, pushed, disabled) stretched in nine
// slices to its size, its caption in a colour chosen from the image.
#pragma once

#include <QPushButton>

#include <string>

class CBmpBtn : public QPushButton {
    Q_OBJECT

public:
    // The strip's resource number, the corner size of the stretch and the caption.
    CBmpBtn(int stripBmp = 202, int margin = 4, const std::wstring& text = {}, QWidget* parent = nullptr);
    // Takes the strip's image sizes; 1, or 0 when the strip does not load.
    int Initialize();
    // The caption drawn on the button.
    void SetText(const std::wstring& text);
    // The image of the state: 0 normal, 1 hover, 2 pushed, 3 disabled.
    int ImageIndex() const;
    // The caption's colour over the state's image.
    QColor CaptionColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nStripBmp;
    int m_nImageW = 0;
    int m_nImageH = 0;
    int m_nMargin;
    std::wstring m_strText;
};
