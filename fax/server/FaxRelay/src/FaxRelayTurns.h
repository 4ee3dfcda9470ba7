// Turn-taking among the users of the server: each owner's work in order of arrival, the owners in
// turn, so that one user's burst waits behind every other user's next piece of work.
#pragma once

#include <cstdint>

namespace faxrelay {

// The first eligible entry of the owner after `last` (past the greatest owner, the least again);
// `end` when no entry is eligible.
template <class It, class OwnerOf, class Eligible>
It NextInTurn(It begin, It end, std::uint32_t last, OwnerOf ownerOf, Eligible eligible)
{
    It after = end, wrapped = end;
    for (It it = begin; it != end; ++it) {
        if (!eligible(*it))
            continue;
        const std::uint32_t owner = ownerOf(*it);
        It& best = owner > last ? after : wrapped;
        if (best == end || owner < ownerOf(*best))
            best = it;
    }
    return after != end ? after : wrapped;
}

} // namespace faxrelay
