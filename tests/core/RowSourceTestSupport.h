#pragma once
// A picture given a row at a time from one buffer that each call overwrites,
// as a decoder gives its rows; rows asked for out of order fail the test.
#include "core/RowSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vtl::test {

class OneRowAtATime final : public RowSource {
public:
    explicit OneRowAtATime(const TImageBuffer& p) : RowSource(layoutOf(p)), p_(p), row_(p.rowBytes()) {}
    const std::uint8_t* row(std::int32_t y) override {
        EXPECT_EQ(y, next_++) << "rows asked for out of order";
        std::memcpy(row_.data(), p_.scanline(y), row_.size());
        return row_.data();
    }

private:
    const TImageBuffer& p_;
    std::vector<std::uint8_t> row_;
    std::int32_t next_ = 0;
};

}  // namespace vtl::test
