#include "tables/ZorRecordBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ravelo {
namespace {

// Room handed out is aligned, never shared, and outlives the allocator; the blocks go back when
// the last room in them is freed (the sanitizer build reports a block left behind or freed early).
TEST(TzorRecordBlocks, RoomOutlivesTheAllocatorAndBlocksGoBackWithTheirLastRecord) {
  std::vector<void*> rooms;
  {
    TzorRecordBlocks blocks;
    EXPECT_EQ(blocks.Allocate(std::size_t{1} << 20), nullptr);
    for (int i = 0; i < 30000; ++i) {
      const std::size_t size = 40 + static_cast<std::size_t>(i % 97);
      void* room = blocks.Allocate(size);
      ASSERT_NE(room, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
      std::memset(room, i & 0xFF, size);
      rooms.push_back(room);
    }
  }
  for (std::size_t i = 0; i < rooms.size(); ++i)
    ASSERT_EQ(*static_cast<unsigned char*>(rooms[i]), static_cast<unsigned char>(i & 0xFF)) << "room " << i;
  // Every other room first, then the rest from the end.
  for (std::size_t i = 0; i < rooms.size(); i += 2) TzorRecordBlocks::Free(rooms[i]);
  for (std::size_t i = rooms.size(); i-- > 0;)
    if (i % 2) TzorRecordBlocks::Free(rooms[i]);
}

}  // namespace
}  // namespace ravelo
