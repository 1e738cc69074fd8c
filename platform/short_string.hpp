#pragma once
// The run time's string of at most N characters (N up to 255): a length and up to N
// characters. Storing a longer value keeps its first N characters. Stored in a file, it is
// one length byte followed by N character bytes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255);

 public:
  static constexpr std::size_t kCapacity = N;
  static constexpr std::size_t kStoredSize = N + 1;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { Assign(text); }  // NOLINT: as assignment

  constexpr void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::copy_n(text.begin(), length_, chars_.begin());
  }
  constexpr ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  // Appends what fits; the rest is cut off.
  constexpr void Append(std::string_view text) {
    const std::size_t room = N - length_;
    const std::size_t n = std::min(room, text.size());
    std::copy_n(text.begin(), n, chars_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  // Drops the first character, if any.
  constexpr void DropFirst() {
    if (length_ == 0) return;
    std::copy(chars_.begin() + 1, chars_.begin() + length_, chars_.begin());
    --length_;
  }

  constexpr std::string_view View() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }

  // The stored form: length byte, then N character bytes (those behind the length are 0).
  void Store(std::span<std::uint8_t, kStoredSize> out) const {
    out[0] = length_;
    std::fill(out.begin() + 1, out.end(), std::uint8_t{0});
    std::copy_n(chars_.begin(), length_, out.begin() + 1);
  }
  // Reads the stored form; a length byte above N is taken as N.
  static ShortString Load(std::span<const std::uint8_t, kStoredSize> in) {
    ShortString s;
    s.length_ = static_cast<std::uint8_t>(std::min<std::size_t>(in[0], N));
    std::copy_n(in.begin() + 1, s.length_, s.chars_.begin());
    return s;
  }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.View() == b.View();
  }
  friend constexpr bool operator==(const ShortString& a, std::string_view b) {
    return a.View() == b;
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, N> chars_{};
};

}  // namespace platform
