#include "tables/ZorRecordBlocks.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace ravelo {

// The head of a block: one reference per record carved out of it that is not yet freed, and
// one of the allocator while it still carves from it.
struct TzorRecordBlocks::Block {
  std::atomic<std::size_t> references{1};
};

namespace {

// Blocks are aligned to their size, so that the block of a record is found from its address.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

constexpr std::size_t RoundUp(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

constexpr std::size_t kHeadSize = RoundUp(sizeof(std::atomic<std::size_t>));

}  // namespace

TzorRecordBlocks::~TzorRecordBlocks() {
  if (current_) Release(current_);
}

void* TzorRecordBlocks::Allocate(std::size_t size) {
  size = RoundUp(size);
  if (size > kBlockSize - kHeadSize) return nullptr;
  if (!current_ || used_ + size > kBlockSize) {
    void* memory = ::operator new(kBlockSize, std::align_val_t{kBlockSize});
    if (current_) Release(current_);
    current_ = new (memory) Block;
    used_ = kHeadSize;
  }
  current_->references.fetch_add(1, std::memory_order_relaxed);
  void* room = reinterpret_cast<std::byte*>(current_) + used_;
  used_ += size;
  return room;
}

void TzorRecordBlocks::Free(void* memory) {
  Release(reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(memory) & ~(kBlockSize - 1)));
}

void TzorRecordBlocks::Release(Block* block) {
  if (block->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~Block();
  ::operator delete(block, std::align_val_t{kBlockSize});
}

}  // namespace ravelo
