#pragma once
// A strict model of a terminal's side of the kitty graphics protocol, for the commands a
// pixel display sends: transmit and place (a=T), edits of an image's root frame (a=f,r=1),
// deletion (a=d), and an erase of the display (ED 2), which takes the placements. Chunks
// are checked as the protocol has them (base64 of at most 4096 bytes, a multiple of 4 but
// the last, m=1 on all but the last, only m and q on further chunks), payloads decoded and
// inflated (o=z), pixels applied to the images. Any byte outside a graphics command, a
// cursor move or an erase, any key the display has no business
// sending, and any command that would make the terminal reply, throws std::runtime_error.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixels_test {

struct KittyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

struct KittyPlacement {
  int row = 0;  // counted from 0
  int column = 0;
};

class KittyModel {
 public:
  void Feed(std::string_view bytes);

  const std::map<std::uint32_t, KittyImage>& Images() const { return images_; }
  const std::map<std::uint32_t, KittyPlacement>& Placements() const { return placements_; }
  int Commands() const { return commands_; }

 private:
  using Keys = std::map<char, std::string>;

  void Command(std::string_view control, std::string_view payload);
  void Finish(const Keys& keys, const std::vector<std::uint8_t>& data);
  void Transmit(const Keys& keys, const std::vector<std::uint8_t>& pixels);
  void EditFrame(const Keys& keys, const std::vector<std::uint8_t>& pixels);
  void Delete(const Keys& keys);

  std::map<std::uint32_t, KittyImage> images_;
  std::map<std::uint32_t, KittyPlacement> placements_;
  KittyPlacement cursor_;
  std::optional<Keys> loading_;  // the first chunk's keys while more chunks are due
  std::vector<std::uint8_t> loaded_;
  int commands_ = 0;
};

}  // namespace pixels_test
