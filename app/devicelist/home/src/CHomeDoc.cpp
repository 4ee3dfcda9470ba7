#include "home/CHomeDoc.h"

// Nothing to store or load.
void CHomeDoc::Serialize(bool) {}

// There is nothing to set up.
bool CHomeDoc::OnNewDocument()
{
    return true;
}
