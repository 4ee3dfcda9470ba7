// The saved window positions of UIData.xml: one element per window under the "appstates" root.
#pragma once

#include <libxml/tree.h>

namespace WindowState {

// The "appstates/<name>" element with its left, right, bottom and top set; a root of another name is
// dropped first (a second root would not read back), a missing root or element is made.
xmlNode* SetPosition(xmlDoc* doc, const char* name, long left, long right, long bottom, long top);

} // namespace WindowState
