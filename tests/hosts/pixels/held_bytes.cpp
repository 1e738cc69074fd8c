#include "tests/hosts/pixels/held_bytes.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace pixels_test {
namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> most{0};
std::atomic<std::size_t> start{0};

void Took(void* block) {
  const std::size_t now = held.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
  std::size_t seen = most.load();
  while (now > seen && !most.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

void StartCountingHeldBytes() {
  start = held.load();
  most = held.load();
}

std::size_t MostHeldBytes() { return most.load() - start.load(); }

}  // namespace pixels_test

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  pixels_test::Took(block);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  pixels_test::held -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
