#include "picture/huffman_codes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace picture {
namespace {

// The depth of each leaf of a Huffman tree over `weights`, which are in increasing order:
// the two-queue construction, where the joined nodes come out in increasing order too.
std::vector<int> LeafDepths(const std::vector<std::uint64_t>& weights) {
  const std::size_t leaves = weights.size();
  std::vector<std::uint64_t> weight(weights);
  weight.resize(2 * leaves - 1);
  std::vector<std::size_t> parent(2 * leaves - 1, 0);
  std::size_t next_leaf = 0;
  std::size_t next_joined = leaves;
  const auto lightest = [&](std::size_t joined_end) {
    if (next_leaf < leaves && (next_joined >= joined_end || weight[next_leaf] <= weight[next_joined])) {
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
  std::vector<int> depth(2 * leaves - 1, 0);
  for (std::size_t node = 2 * leaves - 1; node-- > 0;) {
    if (node != 2 * leaves - 2) depth[node] = depth[parent[node]] + 1;
  }
  depth.resize(leaves);
  return depth;
}

}  // namespace

std::vector<std::uint8_t> HuffmanLengths(std::span<const std::uint32_t> frequencies, int limit) {
  std::vector<std::uint8_t> lengths(frequencies.size(), 0);
  std::vector<std::uint64_t> scaled(frequencies.begin(), frequencies.end());
  std::vector<std::size_t> used;
  for (std::size_t symbol = 0; symbol < scaled.size(); ++symbol) {
    if (scaled[symbol] != 0) used.push_back(symbol);
  }
  // Fewer than two symbols: one bit each for the first two that may stand.
  for (std::size_t symbol = 0; used.size() < 2 && symbol < scaled.size(); ++symbol) {
    if (scaled[symbol] == 0) {
      scaled[symbol] = 1;
      used.push_back(symbol);
    }
  }
  if (used.size() < 2) return lengths;  // an alphabet of one symbol has no complete code
  for (;;) {
    std::sort(used.begin(), used.end(), [&](std::size_t a, std::size_t b) {
      return std::pair(scaled[a], a) < std::pair(scaled[b], b);
    });
    std::vector<std::uint64_t> weights;
    weights.reserve(used.size());
    for (const std::size_t symbol : used) weights.push_back(scaled[symbol]);
    const std::vector<int> depth = LeafDepths(weights);
    if (*std::max_element(depth.begin(), depth.end()) <= limit) {
      for (std::size_t i = 0; i < used.size(); ++i) {
        lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
      }
      return lengths;
    }
    // Too deep: flatten the frequencies (none reaches 0) and build again; at worst all
    // become 1, a balanced tree.
    for (const std::size_t symbol : used) scaled[symbol] = (scaled[symbol] + 1) / 2;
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
