// Which toners the status-monitor document names, and the toner kind it makes of them.
#pragma once

class CTonerColor {
public:
    virtual ~CTonerColor() = default;

    void SetBlack(int value) { m_bBlack = value; }
    void SetCyan(int value) { m_bCyan = value; }
    void SetMagenta(int value) { m_bMagenta = value; }
    void SetYellow(int value) { m_bYellow = value; }
    // Black alone: mono (2); any colour: colour (1); otherwise the kind stays.
    void Update();
    // -1 unknown, 1 colour, 2 mono.
    int GetTonerKind() const { return m_nTonerKind; }

private:
    int m_bBlack = 0;
    int m_bCyan = 0;
    int m_bMagenta = 0;
    int m_bYellow = 0;
    int m_nTonerKind = -1;
};

// The program's one toner table.
extern CTonerColor g_TonerColor;
