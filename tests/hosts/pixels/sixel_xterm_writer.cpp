// Run by the xterm test inside xterm: draws a VGA-shaped picture by sixel at cell row 1,
// column 2 of its terminal at the scale given (argument 1), then the band of its second text
// row from another picture, and writes the terminal's cell size in pixels to the file given
// (argument 2) once the bytes are out. Then it waits to be ended.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "hosts/pixels/sixel_encoder.hpp"
#include "tests/hosts/pixels/test_pictures.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int scale = std::atoi(argv[1]);
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return 3;
  }
  const int cell_width = size.ws_xpixel / size.ws_col;
  const int cell_height = size.ws_ypixel / size.ws_row;
  const pixels_test::Picture before = pixels_test::VgaPicture(1);
  const pixels_test::Picture after =
      pixels_test::WithRows(before, pixels_test::VgaPicture(2), 16, 32);
  const pixels::SixelGeometry geometry{{1, 2}, cell_height};
  std::string out = "\x1B[?25l\x1B[2J";
  pixels::SixelEncoder encoder;
  encoder.AppendFrame(out, before.View(), scale, geometry);
  encoder.AppendBand(out, after.View(), scale, {16, 32}, geometry);
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) return 4;
    done += static_cast<std::size_t>(n);
  }
  std::ofstream(argv[2]) << cell_width << ' ' << cell_height << '\n';
  pause();
  return 0;
}
