// The captions the settings page shows beside a profile's page form, added to its nodes as
// attributes in the user's language.
#pragma once

#include <libxml/tree.h>

#include <string>

class MsXmlWrapper;

// Gives the page form's nodes their caption attributes; a row whose node is missing adds nothing.
void AddProfileLabels(MsXmlWrapper& doc);
// Sets the attribute to the text in the user's language, replacing one of that name; nothing
// without a node.
void SetLocalizedAttribute(xmlNode* node, MsXmlWrapper& doc, const std::wstring& attribute,
                           const std::wstring& text);
