// The parsed documents of the few texts every profile is written from (the profile template, the
// custom-size limits), kept per thread so that each write copies a parse instead of parsing again.
#pragma once

#include <libxml/tree.h>

#include <string>

// The document of the text, parsed once while it stays among the texts used last; null when the
// text does not parse. Valid until the next call on the thread.
const xmlDoc* ParsedText(const std::wstring& text);
