#include "plat/cnumbers.h"

namespace plat {

CNumbers::CNumbers() : made_(nullptr), previous_(uselocale(static_cast<locale_t>(nullptr)))
{
    // The thread's locale with its numbers made C; the whole C locale should that copy fail.
    locale_t copy = duplocale(previous_);
    made_ = copy ? newlocale(LC_NUMERIC_MASK, "C", copy) : nullptr;
    if (!made_) {
        if (copy)
            freelocale(copy);
        made_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }
    if (made_)
        uselocale(made_);
}

CNumbers::~CNumbers()
{
    if (!made_)
        return;
    uselocale(previous_);
    freelocale(made_);
}

} // namespace plat
