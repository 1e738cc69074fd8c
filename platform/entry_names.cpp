#include "platform/entry_names.hpp"

#include <cstring>
#include <ostream>
#include <stdexcept>

namespace platform {

std::ostream& WriteName(std::ostream& out, std::string_view name) { return out << name; }

DosName& DosName::operator=(std::string_view name) {
  if (name.size() > kMaxSize) throw std::length_error("a DOS name longer than 12 bytes");
  if (name.find('\0') != std::string_view::npos) throw std::length_error("a DOS name with a NUL");
  chars_.fill('\0');
  std::memcpy(chars_.data(), name.data(), name.size());
  return *this;
}

std::string_view DosName::View() const {
  std::size_t size = 0;
  while (size < kMaxSize && chars_[size] != '\0') ++size;
  return {chars_.data(), size};
}

HostName NameArena::Add(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("a name with a NUL");
  }
  const std::size_t need = name.size() + 1;
  char* at = nullptr;
  if (need > kBlock / 4) {  // a long name gets a block of its own
    blocks_.push_back(std::unique_ptr<char[]>(new char[need]));  // not cleared
    at = blocks_.back().get();
  } else {
    if (need > room_) {
      blocks_.push_back(std::unique_ptr<char[]>(new char[kBlock]));
      free_ = blocks_.back().get();
      room_ = kBlock;
    }
    at = free_;
    free_ += need;
    room_ -= need;
  }
  std::memcpy(at, name.data(), name.size());
  at[name.size()] = '\0';
  bytes_ += need;
  return HostName(at);
}

}  // namespace platform
