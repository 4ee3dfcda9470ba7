// What logic classes share for their page events: a map from the lower-cased "control.event" key
// to a member function taking the event's data and filling an answer.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "plat/text.h"

namespace LogicEvent {

// The control id and event joined by a dot and lower-cased; a null part is empty.
inline std::wstring Key(const wchar_t* control, const wchar_t* event)
{
    return plat::toLower(std::wstring(control ? control : L"") + L"." + (event ? event : L""));
}

// Runs the owner's handler the map holds for the key with the data (empty when null) and gives its
// answer; nothing when no handler is mapped or a handler returning bool returned false.
template <class Owner, class Map>
std::optional<std::wstring> Run(Owner& owner, const Map& events, const wchar_t* control, const wchar_t* event,
                                const wchar_t* data)
{
    auto it = events.find(Key(control, event));
    if (it == events.end())
        return std::nullopt;
    std::wstring answer;
    const std::wstring text = data ? data : L"";
    if constexpr (std::is_same_v<decltype((owner.*(it->second))(text, answer)), bool>) {
        if (!(owner.*(it->second))(text, answer))
            return std::nullopt;
    } else {
        (owner.*(it->second))(text, answer);
    }
    return answer;
}

} // namespace LogicEvent
