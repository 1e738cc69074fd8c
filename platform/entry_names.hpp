#pragma once
// The names of a listing kept compactly, for packs of a million entries: a DOS name in
// place (at most 12 bytes), a host name as a view of a NameArena that holds every name of
// the listing once, NUL-terminated and never moved. Both read as strings do: they compare
// with, convert to and add up with std::string and std::string_view, so that code written
// for string members reads them unchanged.

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::ostream& WriteName(std::ostream& out, std::string_view name);

// What both names share, through Derived::View().
template <class Derived>
class NameText {
 public:
  operator std::string_view() const { return Self().View(); }
  operator std::string() const { return std::string(Self().View()); }
  std::size_t size() const { return Self().View().size(); }
  bool empty() const { return Self().View().empty(); }
  const char* data() const { return Self().View().data(); }
  char operator[](std::size_t i) const { return Self().View()[i]; }
  auto begin() const { return Self().View().begin(); }
  auto end() const { return Self().View().end(); }
  std::string_view substr(std::size_t at, std::size_t count = std::string_view::npos) const {
    return Self().View().substr(at, count);
  }

  friend bool operator==(const Derived& a, const Derived& b) { return a.View() == b.View(); }
  friend bool operator==(const Derived& a, std::string_view b) { return a.View() == b; }
  friend std::strong_ordering operator<=>(const Derived& a, const Derived& b) {
    return a.View().compare(b.View()) <=> 0;
  }
  friend std::strong_ordering operator<=>(const Derived& a, std::string_view b) {
    return a.View().compare(b) <=> 0;
  }
  friend std::string operator+(const Derived& a, const Derived& b) {
    return std::string(a.View()) + std::string(b.View());
  }
  friend std::string operator+(const Derived& a, std::string_view b) {
    std::string sum(a.View());
    return sum.append(b);
  }
  friend std::string operator+(std::string_view a, const Derived& b) {
    std::string sum(a);
    return sum.append(b.View());
  }
  friend std::ostream& operator<<(std::ostream& out, const Derived& name) {
    return WriteName(out, name.View());
  }

 private:
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

// An upper case 8.3 name of code page 437, kept in place: its bytes, then NULs.
class DosName : public NameText<DosName> {
 public:
  static constexpr std::size_t kMaxSize = 12;
  DosName() = default;
  // std::length_error for a name longer than kMaxSize or holding a NUL.
  explicit DosName(std::string_view name) { *this = name; }
  DosName& operator=(std::string_view name);
  std::string_view View() const;

 private:
  std::array<char, kMaxSize> chars_{};
};

// A name kept in a NameArena (or the empty name): a pointer to its bytes there, which end
// with a NUL, and hold none before it.
class HostName : public NameText<HostName> {
 public:
  HostName() = default;
  std::string_view View() const { return data_; }
  const char* c_str() const { return data_; }

 private:
  friend class NameArena;
  explicit HostName(const char* data) : data_(data) {}
  const char* data_ = "";
};

// Names kept for the life of a listing: each added once, with a NUL after it, in blocks
// that never move, so that a HostName stays good as long as the arena does.
class NameArena {
 public:
  // std::invalid_argument for a name holding a NUL: no name of a file system does, and
  // a name in an archive that does is no name to list.
  HostName Add(std::string_view name);
  // The bytes the arena holds, for figures and tests.
  std::size_t Bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace platform
