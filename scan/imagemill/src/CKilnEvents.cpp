// The Kiln object's events: its one connection point, the events to the connected sinks, and the
// engines' previews, progress, information and pages passed on to them.
#include "CKiln.h"

#include "CEngAbs.h"

namespace imagemill {

// The one connection point, for _IKilnEvents.
HRESULT CKiln::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&m_events}, points);
}

HRESULT CKiln::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&m_events}, riid, point);
}

void CKiln::Fire_GetCaps(HRESULT hResult, VARIANT caps, VARIANT pars, VARIANT output, VARIANT error)
{
    m_events.fire(Kiln::DISPID_GET_CAPS,
                  {VARIANT(LONG(hResult)), VARIANT::byRef(&caps), VARIANT::byRef(&pars),
                   VARIANT::byRef(&output), VARIANT::byRef(&error)});
}

void CKiln::Fire_Preview(LONG lPercents, const BSTR& bstrFilePath)
{
    m_events.fire(Kiln::DISPID_PREVIEW, {VARIANT(lPercents), VARIANT(bstrFilePath)});
}

void CKiln::Fire_Progress(LONG action, double dPercents)
{
    m_events.fire(Kiln::DISPID_PROGRESS, {VARIANT(action), VARIANT(dPercents)});
}

void CKiln::Fire_Info(LONG action, const BSTR& bstrInfo)
{
    m_events.fire(Kiln::DISPID_INFO, {VARIANT(action), VARIANT(bstrInfo)});
}

void CKiln::Fire_PageDone(LONG action, ULONG dwPagesScanned, const BSTR& bstrFilePath)
{
    m_events.fire(Kiln::DISPID_PAGE_DONE,
                  {VARIANT(action), VARIANT(static_cast<LONG>(dwPagesScanned)), VARIANT(bstrFilePath)});
}

void CKiln::Fire_Completed(HRESULT hResult, VARIANT var, VARIANT output, VARIANT error)
{
    m_events.fire(Kiln::DISPID_COMPLETED, {VARIANT(LONG(hResult)), VARIANT::byRef(&var),
                                           VARIANT::byRef(&output), VARIANT::byRef(&error)});
}

// Previews come from the scan step only.
void CKiln::OnPreview(int id, LONG lPercents, const std::wstring& path)
{
    if (id == EngID_Scan)
        Fire_Preview(lPercents, path);
}

void CKiln::OnProgress(int id, double dPercents)
{
    if (LONG action = ActionOf(id))
        Fire_Progress(action, dPercents);
}

void CKiln::OnInfo(int id, const std::wstring& text)
{
    if (LONG action = ActionOf(id))
        Fire_Info(action, text);
}

// Reports the engine's new files; the next step of the chain takes them as input and as temporary files.
void CKiln::OnPageCompleted(int id)
{
    CEngAbs* engine = InChain(id);
    if (!engine)
        return;
    std::vector<std::wstring> taken;
    std::vector<std::wstring>& fresh = engine->NewOutputFiles();
    while (!fresh.empty()) {
        std::wstring path = fresh.front();
        fresh.erase(fresh.begin());
        taken.push_back(path);
        if (LONG action = ActionOf(id))
            Fire_PageDone(action, static_cast<ULONG>(engine->AllOutputFiles().size() - fresh.size()), path);
    }
    auto at = std::find(m_Chain.begin(), m_Chain.end(), engine);
    if (at == m_Chain.end() || at + 1 == m_Chain.end())
        return;
    CEngAbs* next = *(at + 1);
    for (const std::wstring& path : taken) {
        next->InputFiles().push_back(path);
        m_TempFiles.push_back(path);
    }
}

} // namespace imagemill
