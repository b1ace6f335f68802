#pragma once

#include <cstddef>

namespace ravelo {

// Memory for the records of one load, carved out of large blocks. A load of many rows then asks
// the system for memory a few times instead of once per record: on a worker thread each of those
// small requests grows its heap by a page or so, and every such growth stalls the page faults of
// all the other threads of the program (the window being built at start-up among them).
// A block goes back to the system when the last record carved out of it is freed and the
// allocator has moved on; records outlive the allocator that made them.
class TzorRecordBlocks {
 public:
  TzorRecordBlocks() = default;
  ~TzorRecordBlocks();
  TzorRecordBlocks(const TzorRecordBlocks&) = delete;
  TzorRecordBlocks& operator=(const TzorRecordBlocks&) = delete;

  // Room for size bytes, aligned as operator new aligns; null when size does not fit in a block.
  void* Allocate(std::size_t size);
  // Gives back room that Allocate handed out (from any allocator, on any thread).
  static void Free(void* memory);

 private:
  struct Block;
  static void Release(Block* block);

  Block* current_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace ravelo
