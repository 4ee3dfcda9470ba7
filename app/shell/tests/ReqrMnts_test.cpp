#include "ReqrMnts.h"

#include <gtest/gtest.h>

TEST(ReqrMnts, LoadsTheNamedSetInDocumentOrder)
{
    ReqrMnts set;
    ASSERT_TRUE(
        set.Load(L"<reqmnts id=\"scan\">\n"
                 L"  <reqmnt type=\"DeviceType\" param=\"network\"/>\n"
                 L"  <!-- the capability -->\n"
                 L"  <reqmnt type=\"DeviceCaps\" param=\"scan2pc\" invert=\"true\" operator=\"or\"/>\n"
                 L"  <reqmnt type=\"RegistryKeyExist\"><key key=\"a\\b\" is32bit=\"1\"/></reqmnt>\n"
                 L"  <reqmnt type=\"UserMode\" param=\"x\" invert=\"TRUE\"/>\n"
                 L"</reqmnts>"));
    EXPECT_EQ(set.GetId(), L"scan");
    ASSERT_EQ(set.GetItems().size(), 4u);
    const ReqrMnt& a = *set.GetItems()[0];
    EXPECT_EQ(a.GetType(), L"DeviceType");
    EXPECT_EQ(a.GetParam(), L"network");
    EXPECT_FALSE(a.GetInvert());
    EXPECT_EQ(a.GetOperator(), L"and");
    const ReqrMnt& b = *set.GetItems()[1];
    EXPECT_TRUE(b.GetInvert());
    EXPECT_EQ(b.GetOperator(), L"or");
    EXPECT_EQ(set.GetItems()[2]->GetParam(), L"<key key=\"a\\b\" is32bit=\"1\"/>");
    EXPECT_FALSE(set.GetItems()[3]->GetInvert());
}

TEST(ReqrMnts, TextThatDoesNotParseLeavesTheSetEmptyAndUnnamed)
{
    ReqrMnts set;
    EXPECT_FALSE(set.Load(L"<reqmnts id=\"x\"><reqmnt"));
    EXPECT_TRUE(set.GetId().empty());
    EXPECT_TRUE(set.GetItems().empty());
}
