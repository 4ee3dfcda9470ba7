// The read-only property bag over a tree of wide strings: the children of its top node are its
// names; a child with named children reads as a bag of its own, one whose children are list items
// ("~1", "~2", ...) as an array. It answers the reserved reads "^Clone" and "^ToString".
#pragma once

#include "ImageMillModule.h"
#include "plat/com.h"
#include "plat/variant.h"

#include <boost/property_tree/ptree.hpp>

namespace imagemill {

class CTreePropertyBag : public plat::com::ComObject<IPropertyBag> {
public:
    explicit CTreePropertyBag(boost::property_tree::wptree tree)
        : m_lock(ImageMillModule()), m_tree(std::move(tree))
    {
    }

    // E_INVALIDARG for a null name or value; reserved names first, then the first child of that key.
    HRESULT Read(const wchar_t* name, VARIANT* value, IErrorLog* errorLog) override;
    // The bag never changes: E_NOTIMPL.
    HRESULT Write(const wchar_t* name, VARIANT* value) override;

    // One line per node below the top: indent, key, "=", data, "\n", one blank more per level.
    std::wstring ToString() const;

private:
    scanframe::HelperModule::ObjectLock m_lock;
    const boost::property_tree::wptree m_tree;
};

// The list items of a node (children whose key is "~" and at least one more character), in order:
// a leaf as its text, an item with children as a tree bag.
HRESULT MakeItemArray(const boost::property_tree::wptree& node, VARIANT& out);

} // namespace imagemill
