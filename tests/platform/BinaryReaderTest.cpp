/*
 * Decodes hand-written byte arrays with TBinaryReader and checks both the values and the reader's
 * failure state. A test builds its buffer with Bytes, puts a reader over the pointer and size, and
 * reads in order, since each successful read moves on to the next field. A failed read leaves the
 * reader failed, so tests that need a good one afterwards build another over the same buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/BinaryReader.h"

namespace {

// Each int keeps its low 8 bits, so literals such as 0xff and bytes such as f[0] can share one
// list.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(BinaryReader, ReadsLittleEndianFields) {
    float one = 1.0f;
    uint8_t f[4];
    // The float's bytes come from memory in the host's order, while the integer fields are spelled
    // out low byte first.
    memcpy(f, &one, 4);
    auto data = Bytes({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff, f[0], f[1], f[2], f[3]});
    TBinaryReader r(data.data(), data.size());
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_FLOAT_EQ(r.F32(), 1.0f);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryReader, ReadPastEndFailsEveryLaterRead) {
    auto data = Bytes({1, 2, 3});
    TBinaryReader r(data.data(), data.size());
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u);  // only one byte left
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U8(), 0);  // sticky: the byte that was left is not handed out any more
    EXPECT_EQ(r.Remaining(), 0u);
    // Even a skip of nothing reports failure once an earlier read has failed.
    EXPECT_FALSE(r.Skip(0));
}

TEST(BinaryReader, TruncatedImageOfEveryLengthFailsCleanly) {
    // A record of u32 count + count floats + a string: every prefix of it must fail, the whole must pass.
    std::vector<uint8_t> whole = Bytes({2, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 'a', 'b', 0});
    // Lengths 0 to 14 cut the record inside the count, a float or the string; only 15 bytes hold
    // its closing zero.
    for (size_t len = 0; len <= whole.size(); ++len) {
        TBinaryReader r(whole.data(), len);
        // A count of 2 needs 8 bytes behind it, so prefixes below 12 bytes already fail here, n is
        // 0 and the loop is skipped.
        uint32_t n = r.Count(4, 16);
        float sum = 0;
        for (uint32_t i = 0; i < n; ++i) sum += r.F32();
        std::string s = r.CString(8);
        if (len == whole.size()) {
            EXPECT_TRUE(r.Ok());
            EXPECT_FLOAT_EQ(sum, 3.0f);
            EXPECT_EQ(s, "ab");
        } else {
            EXPECT_FALSE(r.Ok()) << "prefix of " << len << " bytes";
        }
    }
}

TEST(BinaryReader, CountIsCheckedAgainstDataAndLimit) {
    auto huge = Bytes({0xff, 0xff, 0xff, 0x7f, 1, 2, 3, 4});
    TBinaryReader a(huge.data(), huge.size());
    EXPECT_EQ(a.Count(1), 0u);  // would need 2 GiB of data
    EXPECT_FALSE(a.Ok());

    auto three = Bytes({3, 0, 0, 0, 1, 2, 3, 4, 5, 6});
    TBinaryReader b(three.data(), three.size());
    // Three elements of 2 bytes need exactly the 6 bytes after the count.
    EXPECT_EQ(b.Count(2), 3u);
    TBinaryReader c(three.data(), three.size());
    EXPECT_EQ(c.Count(2, 2), 0u);  // above the caller's limit
    EXPECT_FALSE(c.Ok());
    TBinaryReader d(three.data(), three.size());
    EXPECT_FALSE(d.CanRead(UINT64_MAX / 2, 4));  // no overflow in count * size
}

TEST(BinaryReader, StringsAreBounded) {
    auto data = Bytes({'a', 'b', 'c', 'd', 0, 'x', 'y', 0, 0, 0});
    TBinaryReader longer(data.data(), data.size());
    EXPECT_EQ(longer.CString(3), "");  // "abcd" does not fit 3 characters
    EXPECT_FALSE(longer.Ok());

    TBinaryReader r(data.data(), data.size());
    EXPECT_EQ(r.CString(4), "abcd");
    // CString has consumed the zero after "abcd", so this field starts at 'x'. It takes all 5
    // bytes left, but its text stops at the first zero.
    EXPECT_EQ(r.FixedString(5), "xy");
    EXPECT_TRUE(r.Ok());

    auto unterminated = Bytes({'a', 'b'});
    TBinaryReader u(unterminated.data(), unterminated.size());
    // The data ends before a zero byte, so the read fails below its limit and the two characters
    // are not returned.
    EXPECT_EQ(u.CString(10), "");
    EXPECT_FALSE(u.Ok());
}

TEST(BinaryReader, SeekIsBounded) {
    auto data = Bytes({1, 2, 3, 4});
    TBinaryReader r(data.data(), data.size());
    // Offset 4 equals the size: the end position is valid, one past it is not.
    EXPECT_TRUE(r.Seek(4));
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(r.Seek(5));
    EXPECT_FALSE(r.Ok());
}

}  // namespace
