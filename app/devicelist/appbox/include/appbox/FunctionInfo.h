// One entry of the application box: a built-in function or a program the user added; and the
// process-wide counter that user programs take their identifiers from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ReqrMnts.h"
#include "commands/ActionInfoList.h"

struct FunctionInfo {
    std::wstring id;
    std::wstring name;
    std::wstring displayName;
    std::wstring desc;
    std::wstring icon;
    std::wstring applicationPath;
    bool isUserAddedApp = false;
    bool isQvrCommonApp = false;
    bool isDirectLaunch = false;
    bool isUnremovableApp = false;
    bool isAvailable = false;
    bool inAppBox = false;
    bool inAppList = false;
    std::int32_t position = -1;
    bool isLocalized = false;
    bool showInHome = false;
    ActionInfoList actions;
    ReqrMnts requirements;
};

// Orders keys by their UTF-16 code units, case-sensitive.
struct FunctionKeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// The entries by key; copies of the map share the records.
using FunctionMap = std::map<std::wstring, std::shared_ptr<FunctionInfo>, FunctionKeyLess>;

// The last identifier given to a user program; starts at 5 and is never lowered.
extern std::int32_t LastFunctionId;

namespace appbox {

// The leading decimal number of an attribute (blanks and a sign accepted); 0 without digits.
std::int32_t AttributeNumber(const std::wstring& text);
// Whether a flag attribute holds a number other than 0.
bool AttributeFlag(const std::wstring& text);
// Whether an attribute is exactly "1".
bool AttributeIsOne(const std::wstring& text);
// The text in the user's language; the text itself when there is no translation.
std::wstring Translated(const std::wstring& text);

} // namespace appbox
