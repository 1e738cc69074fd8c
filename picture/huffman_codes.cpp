#include "picture/huffman_codes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace picture {
namespace {

// Deflate's largest alphabet: the tree's arrays live on the stack, since a block's codes
// are made for every block of every picture.
constexpr std::size_t kMaxSymbols = 288;

// The depth of each of `leaves` leaves of a Huffman tree over `weights`, which are in
// increasing order, into `depth_of`: the two-queue construction, where the joined nodes
// come out in increasing order too.
void LeafDepths(const std::uint64_t* weights, std::size_t leaves, int* depth_of) {
  std::array<std::uint64_t, 2 * kMaxSymbols> weight;
  std::array<std::size_t, 2 * kMaxSymbols> parent{};
  std::copy_n(weights, leaves, weight.begin());
  std::size_t next_leaf = 0;
  std::size_t next_joined = leaves;
  const auto lightest = [&](std::size_t joined_end) {
    if (next_leaf < leaves &&
        (next_joined >= joined_end || weight[next_leaf] <= weight[next_joined])) {
      return next_leaf++;
    }
    return next_joined++;
  };
  for (std::size_t node = leaves; node < 2 * leaves - 1; ++node) {
    const std::size_t a = lightest(node);
    const std::size_t b = lightest(node);
    weight[node] = weight[a] + weight[b];
    parent[a] = node;
    parent[b] = node;
  }
  // A parent comes after its children: depths from the root down.
  std::array<int, 2 * kMaxSymbols> depth{};
  for (std::size_t node = 2 * leaves - 1; node-- > 0;) {
    if (node != 2 * leaves - 2) depth[node] = depth[parent[node]] + 1;
  }
  std::copy_n(depth.begin(), leaves, depth_of);
}

}  // namespace

std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> frequencies, int limit) {
  if (frequencies.size() > kMaxSymbols) {
    throw std::invalid_argument("picture: more symbols than a deflate code has");
  }
  std::vector<std::uint8_t> lengths(frequencies.size(), 0);
  std::array<std::uint64_t, kMaxSymbols> scaled{};
  std::copy(frequencies.begin(), frequencies.end(), scaled.begin());
  std::array<std::size_t, kMaxSymbols> used;
  std::size_t used_count = 0;
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    if (scaled[symbol] != 0) used[used_count++] = symbol;
  }
  // Fewer than two symbols: one bit each for the first two that may stand.
  for (std::size_t symbol = 0; used_count < 2 && symbol < frequencies.size(); ++symbol) {
    if (scaled[symbol] == 0) {
      scaled[symbol] = 1;
      used[used_count++] = symbol;
    }
  }
  if (used_count < 2) return lengths;  // an alphabet of one symbol has no complete code
  const auto used_end = used.begin() + static_cast<std::ptrdiff_t>(used_count);
  for (;;) {
    std::sort(used.begin(), used_end, [&](std::size_t a, std::size_t b) {
      return std::pair(scaled[a], a) < std::pair(scaled[b], b);
    });
    std::array<std::uint64_t, kMaxSymbols> weights;
    for (std::size_t i = 0; i < used_count; ++i) weights[i] = scaled[used[i]];
    std::array<int, kMaxSymbols> depth;
    LeafDepths(weights.data(), used_count, depth.data());
    if (*std::max_element(depth.begin(), depth.begin() + static_cast<std::ptrdiff_t>(used_count)) <=
        limit) {
      for (std::size_t i = 0; i < used_count; ++i) {
        lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
      }
      return lengths;
    }
    // Too deep: flatten the frequencies (none reaches 0) and build again; at worst all
    // become 1, a balanced tree.
    for (auto it = used.begin(); it != used_end; ++it) scaled[*it] = (scaled[*it] + 1) / 2;
  }
}

std::vector<Code> CanonicalCodes(std::span<const std::uint8_t> lengths) {
  std::array<std::uint32_t, 16> count{};
  for (const std::uint8_t length : lengths) {
    if (length > 0) ++count[length];
  }
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (std::size_t bits = 1; bits < next.size(); ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<Code> codes(lengths.size());
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const std::uint32_t length = lengths[symbol];
    if (length == 0) continue;
    const std::uint32_t value = next[length]++;
    std::uint32_t reversed = 0;
    for (std::uint32_t i = 0; i < length; ++i) reversed |= ((value >> i) & 1U) << (length - 1 - i);
    codes[symbol] = {reversed, length};
  }
  return codes;
}

}  // namespace picture
