// The per-device alert state: items by their level bits, the tick limit, containment and the
// items' XML form.
#include "alertcore/DeviceAlertState.h"

#include "common/MsXmlWrapper.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

using namespace Alert;

namespace {

// A valid item of the level byte and the second byte.
AlertStatusItem item(unsigned char level, unsigned char code, const wchar_t* message = L"")
{
    AlertStatusItem i;
    i.status[0] = level;
    i.status[1] = code;
    i.status[7] = 0x5A;
    i.valid = 1;
    i.message = message;
    return i;
}

// An entry named for the test.
DeviceStatusEntry entry(const wchar_t* name)
{
    DeviceStatusEntry e;
    e.displayName = name;
    return e;
}

} // namespace

TEST(AlertDeviceState, UpdateTakesNewWarningsAndErrorsAndInformationClears)
{
    AlertStatusItem invalid = item(0x02, 1);
    invalid.valid = 0;
    struct Step {
        AlertStatusItem item;
        HRESULT hr;
        bool added;
        bool cleared;
        std::size_t count;
    };
    DeviceAlertState state;
    const Step steps[] = {
        {item(0x01, 1), E_FAIL, false, false, 0}, // information on an empty state
        {invalid, E_FAIL, false, false, 0},       {item(0x00, 1), E_FAIL, false, false, 0}, // no level bit
        {item(0x02, 1), S_OK, true, false, 1},                                              // a warning
        {item(0x02, 1), S_OK, false, false, 1},  // the same warning
        {item(0x04, 9), S_OK, true, false, 2},   // an error
        {item(0x03, 5), E_FAIL, false, true, 0}, // information before warning: cleared
    };
    int n = 0;
    for (const Step& s : steps) {
        bool added = true, cleared = false;
        SCOPED_TRACE(n++);
        EXPECT_EQ(state.Update(s.item, entry(L"dev"), added, cleared, 100), s.hr);
        EXPECT_EQ(added, s.added);
        EXPECT_EQ(cleared, s.cleared);
        EXPECT_EQ(state.items.size(), s.count);
    }
    // Cleared states start counting again.
    EXPECT_EQ(state.ticks, 0);
    EXPECT_FALSE(state.expired);
}

TEST(AlertDeviceState, TheTickLimitExpiresTheStateWithoutTakingTheItem)
{
    DeviceAlertState state;
    bool added = false, cleared = false;
    EXPECT_EQ(state.Update(item(0x02, 1), entry(L"first"), added, cleared), S_OK);
    EXPECT_EQ(state.Update(item(0x02, 1), entry(L"second"), added, cleared), S_OK);
    EXPECT_EQ(state.Update(item(0x04, 7), entry(L"third"), added, cleared), S_OK);
    EXPECT_TRUE(state.expired);
    EXPECT_FALSE(added);
    EXPECT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.device.displayName, L"first");
    EXPECT_EQ(state.Update(item(0x04, 7), entry(L"fourth"), added, cleared), S_OK);
    EXPECT_EQ(state.ticks, 4);
    EXPECT_TRUE(added);
    EXPECT_EQ(state.device.displayName, L"fourth");
}

TEST(AlertDeviceState, ContainsAllAndTheItemsXmlForm)
{
    DeviceAlertState empty, a, b;
    bool result = true;
    EXPECT_EQ(empty.ContainsAll(empty, result), S_OK);
    EXPECT_FALSE(result);
    a.items = {item(0x02, 1, L"Toner low"), item(0x04, 2, L"Paper jam")};
    b.items = {item(0x04, 2), item(0x02, 1), item(0x02, 3)};
    a.ContainsAll(b, result);
    EXPECT_TRUE(result);
    b.ContainsAll(a, result);
    EXPECT_FALSE(result);
    DeviceAlertState invalid;
    invalid.items = {item(0x02, 1)};
    invalid.items[0].valid = 0;
    invalid.ContainsAll(a, result);
    EXPECT_FALSE(result);

    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNode* root = xmlNewDocNode(doc, nullptr, BAD_CAST "device", nullptr);
    xmlDocSetRootElement(doc, root);
    a.items[0].time = L"12:00";
    EXPECT_EQ(a.SerializeItems(root, false, true), S_OK);
    std::wstring value;
    MsXmlWrapper::GetAttribute(root->children, L"value", value);
    EXPECT_EQ(value, L"020100000000005a");
    DeviceAlertState read;
    EXPECT_EQ(read.SerializeItems(root, false, false), E_FAIL);
    EXPECT_EQ(read.SerializeItems(root, true, false), S_OK);
    ASSERT_EQ(read.items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(read.items[i].Equals(a.items[i]));
        EXPECT_EQ(read.items[i].ValueText(), a.items[i].ValueText());
        EXPECT_EQ(read.items[i].message, a.items[i].message);
        EXPECT_EQ(read.items[i].time, L"");
    }
    xmlFreeDoc(doc);
}
