// Shares of the progress steps.
#include "CProgress.h"

#include <algorithm>

// A plain step's share.
double CProgress::GetShare(int p) const
{
    return dWeight * clampPercent(p) / 100;
}

// Keeps the weight within 0..100.
void CProgress::SetWeight(double weight)
{
    dWeight = std::clamp(weight, 0.0, 100.0);
}

// The loop's share: whole iterations and the current one's part, at most the weight.
double CProgress_Loop::GetShare(int p) const
{
    if (nCount <= 0)
        return dWeight;
    return std::min(dWeight, (nIndex + clampPercent(p) / 100.0) * dWeight / nCount);
}
