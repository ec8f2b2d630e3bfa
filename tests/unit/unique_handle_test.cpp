#include <gtest/gtest.h>

#include <vector>

#include "base/unique_handle.h"

namespace {

// Values are small numbers, -1 is the invalid one; every close is recorded.
std::vector<int> closed;

struct CountedTraits {
    using Value = int;
    static constexpr Value invalid() noexcept { return -1; }
    static void close(Value value) noexcept { closed.push_back(value); }
};
using Counted = UniqueHandle<CountedTraits>;

// What an API that returns a handle through a pointer does.
void openInto(int* slot, int value) { *slot = value; }

TEST(UniqueHandle, PutClosesWhatWasHeldAndOwnsWhatIsWrittenThere) {
    closed.clear();
    {
        Counted handle;
        openInto(handle.put(), 4);
        EXPECT_TRUE(closed.empty());
        EXPECT_EQ(handle.get(), 4);
        openInto(handle.put(), 7);
        EXPECT_EQ(closed, std::vector<int>{4});
        EXPECT_EQ(handle.get(), 7);
        // A call that fails and writes nothing leaves the handle empty.
        handle.put();
        EXPECT_FALSE(handle.valid());
        EXPECT_EQ(closed, (std::vector<int>{4, 7}));
        openInto(handle.put(), 9);
    }
    EXPECT_EQ(closed, (std::vector<int>{4, 7, 9}));
}

TEST(UniqueHandle, EachValueIsClosedOnceByItsLastOwner) {
    closed.clear();
    {
        Counted first(3);
        Counted second(std::move(first));
        EXPECT_FALSE(first.valid());
        Counted third(5);
        third = std::move(second);
        EXPECT_EQ(closed, std::vector<int>{5});
        EXPECT_EQ(third.release(), 3);
        EXPECT_FALSE(third);
        third.reset(6);
    }
    EXPECT_EQ(closed, (std::vector<int>{5, 6}));
}

}  // namespace
