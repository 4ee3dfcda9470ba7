#include "statusmon/CTonerColor.h"

CTonerColor g_TonerColor;

// Black alone is mono, any colour is colour; otherwise the kind stays.
void CTonerColor::Update()
{
    if (m_bBlack == 1 && m_bCyan == 0 && m_bMagenta == 0 && m_bYellow == 0)
        m_nTonerKind = 2;
    else if (m_bCyan == 1 || m_bMagenta == 1 || m_bYellow == 1)
        m_nTonerKind = 1;
}
