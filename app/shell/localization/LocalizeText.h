// Translating a message in place before it is shown.
#pragma once

#include <string>

// Replaces `text` by its translation when there is one shorter than 255 characters.
void LocalizeText(std::wstring& text);
