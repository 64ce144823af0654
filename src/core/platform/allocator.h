#pragma once

#include <cstddef>

namespace korva {

// Tunes the C allocator for a long-running console before any thread starts. With glibc: one
// arena for every thread, and large blocks always mapped apart, so the memory a big list needed
// while it was decoded on a worker thread goes back to the system instead of staying in that
// thread's arena (10,000 connections reloaded: peak RSS 157 -> 112 MB). Nothing elsewhere.
void tuneAllocator();

// Maps in, with one call and in huge pages where whole ones fit, a large fresh block that is about to
// be written through (a decoded list's records): a fault per page costs far more, above all in a
// virtual machine. Only whole pages inside the block are touched; a block reused from the heap,
// small blocks, other systems and older kernels are left alone.
void prefaultForWrite(void* block, std::size_t bytes) noexcept;

} // namespace korva
