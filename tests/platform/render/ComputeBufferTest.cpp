/*
 * Follows a compute buffer from creation through writing and reading elements to its release,
 * including the writes it must refuse.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/render/ComputeBuffer.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class ComputeBufferTest : public test::PlatformTest {};

struct Nine {
    std::array<float, 8> values;
    int index;
};
// Eight floats and an int take 8 * 4 + 4 = 36 bytes with no padding, which has to match the stride
// given to Create.
static_assert(sizeof(Nine) == 36);

TEST_F(ComputeBufferTest, ABufferHoldsItsDataUntilReleased) {
    Ref<ComputeBuffer> buffer = ComputeBuffer::Create(3, 36);
    EXPECT_EQ(buffer->count(), 3);
    EXPECT_EQ(buffer->stride(), 36);
    EXPECT_EQ(buffer->bytes().size(), 108u);
    const std::vector<Nine> data{{{1, 2, 3, 4, 5, 6, 7, 8}, 0}, {{9, 8, 7, 6, 5, 4, 3, 2}, 1}, {{0, 0, 0, 0, 0, 0, 0, 1}, 2}};
    ASSERT_TRUE(buffer->SetData(data));
    for (int i = 0; i < 3; ++i) {
        const Nine n = buffer->GetElement<Nine>(i);
        EXPECT_EQ(n.index, i);
        EXPECT_EQ(n.values, data[size_t(i)].values);
    }
    // A float is 4 bytes long, not 36, so the write is refused and logged.
    EXPECT_FALSE(buffer->SetData(std::vector<float>{1.0f})) << "elements must be a stride long";
    EXPECT_EQ(CountLog(LogType::Error, "stride"), 1);
    buffer->Release();
    EXPECT_FALSE(buffer->IsValid());
    EXPECT_TRUE(buffer->bytes().empty());
    // Even data of the right stride is refused once the buffer is released.
    EXPECT_FALSE(buffer->SetData(data));
}

}  // namespace
}  // namespace engine
