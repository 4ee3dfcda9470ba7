// Feeds any capability query output to the engine session's capability answer: the "#RES#" lines
// become the engine's bags as the query builds them, and the answer reads the feeder flag and the
// largest area's width and height from them.
#include "EngineOutput.h"
#include "Pixop_I.h"
#include "ResultTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    imagemill::CEngineOutput output;
    output.ProcessOutput(text, L"");
    boost::property_tree::wptree tree = imagemill::BuildResultTree(output.ResultValues());
    VARIANT caps, pars, none;
    if (ComPtr<IPropertyBag> bag = imagemill::GetTreeBagAt(tree, L"Scanners.~1"))
        caps = VARIANT(ComPtr<IUnknown>(bag.get()));
    if (ComPtr<IPropertyBag> bag = imagemill::GetFlatBagAt(tree, L"Pars"))
        pars = VARIANT(ComPtr<IUnknown>(bag.get()));
    auto session = plat::com::makeObject<CPixop_I>();
    session->SetMaxSizeForTest(1, 2);
    if (session->OnGetCaps(0, &caps, &pars, &none, &none) != S_OK)
        std::abort();
    if (session->WaitEvent(0) != 0)
        std::abort();
    // A size is a whole number of thousandths or it stays as it was.
    if (caps.vt != VT_UNKNOWN && (session->MaxSizeW() != 1 || session->MaxSizeH() != 2))
        std::abort();
    return 0;
}
