#include "common/TavRecordReader.h"
#include "common/TavRecordWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TavRecordWriter, FieldsAreLittleEndianAndTextsCutAtCharacters)
{
    std::vector<BYTE> record(64, 0xAA);
    TavRecordWriter w(record.data(), record.size());
    w.U32(0, 0x01020304);
    w.Guid(4, plat::com::guid("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    // Four units: "ab" and a pair fit, a second pair would leave no room for the zero.
    w.Wide(20, 5, L"ab\U0001F600\U0001F600");
    // Five bytes: "x" and the two bytes of e-acute fit; the three of the euro sign do not.
    w.Narrow(32, 5, "x\xc3\xa9\xe2\x82\xac");
    EXPECT_TRUE(w.Ok());
    const std::vector<BYTE> head = {0x04, 0x03, 0x02, 0x01, 0x33, 0x22, 0x11, 0x00, 0x55, 0x44,
                                    0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(std::vector<BYTE>(record.begin(), record.begin() + 20), head);
    const std::vector<BYTE> wide = {'a', 0, 'b', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(record.begin() + 20, record.begin() + 30), wide);
    EXPECT_EQ(std::string(record.begin() + 32, record.begin() + 37), std::string("x\xc3\xa9\0\0", 5));
    EXPECT_EQ(record[63], 0) << "the whole record is zero-filled";

    TavRecordReader r(record.data(), record.size());
    EXPECT_EQ(r.U32(0), 0x01020304u);
    EXPECT_EQ(r.Guid(4), plat::com::guid("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(r.Wide(20, 5), std::wstring(L"ab\U0001F600"));
    EXPECT_EQ(r.Narrow(32, 5), std::string("x\xc3\xa9"));
    EXPECT_FALSE(r.U32(61));
    EXPECT_FALSE(r.Narrow(60, 5));

    // A field past the end is not written and the writer says so.
    w.U32(62, 7);
    w.Wide(60, 4, L"z");
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(record[62], 0);
}
