// Result trees: the "#RES#" lines an engine script prints, each a path and a value joined by "#",
// built into one tree under the key ROOT, and the bags cut out of it.
#pragma once

#include "plat/com.h"

#include <boost/property_tree/ptree.hpp>
#include <string>
#include <vector>

namespace imagemill {

// A clone of the bag ("^Clone"); E_POINTER for no source, the read's failure, E_UNEXPECTED for a
// value that is no interface, E_NOINTERFACE for one that is no bag.
HRESULT CloneBag(IPropertyBag* source, ComPtr<IPropertyBag>& out);

// Puts ROOT in front of a path that does not begin with it: "#x" becomes "ROOT#x", "x" "ROOT#x".
void MakeRootPath(std::wstring& path);

// The tree of the lines: the text before a line's last "#" is its path, the text after it its value;
// lines without a "#" after their first character are skipped. Each value becomes a new child at
// its path, the keys on the way followed through their first child of that name.
boost::property_tree::wptree BuildResultTree(const std::vector<std::wstring>& lines);

// A tree bag over a copy of the node at the path (ROOT put in front); null when there is none.
ComPtr<IPropertyBag> GetTreeBagAt(const boost::property_tree::wptree& tree, std::wstring path);
// A flat bag with the texts of the node's children (the first of a repeated key); null when there
// is no node at the path.
ComPtr<IPropertyBag> GetFlatBagAt(const boost::property_tree::wptree& tree, std::wstring path);

} // namespace imagemill
