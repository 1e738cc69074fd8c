// The ANSI stream made of decoded cells, drawn by the console driver: the screen must
// show the cells (their left 80 columns, the seven bytes the console acts on as their
// look-alikes), and leave the driver with wrap on and the plain colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "artformats/cells_to_ansi.hpp"
#include "platform/console_driver.hpp"
#include "platform/screen_buffer.hpp"

namespace {

using artformats::Cell;
using artformats::DecodedArt;

constexpr std::uint8_t kActedOn[] = {7, 8, 9, 10, 13, 26, 27};

DecodedArt Art(int width, int height, Cell (*cell_at)(int x, int y)) {
  DecodedArt art;
  art.width = width;
  art.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) art.cells.push_back(cell_at(x, y));
  }
  return art;
}

// Draws the stream on a fresh screen and compares every screen cell with the art's.
void ExpectDrawnAsCells(const DecodedArt& art) {
  platform::ScreenBuffer screen;
  platform::ConsoleDriver driver(screen);
  const std::string stream = artformats::CellsToAnsiStream(art);
  driver.Write(stream);
  for (int y = 0; y < std::min(art.height, platform::kRows - 1); ++y) {
    for (int x = 0; x < platform::kColumns; ++x) {
      const Cell expected = x < art.width ? art.At(x, y) : artformats::kBlankCell;
      const Cell drawn{screen.Character(x + 1, y + 1), screen.Attribute(x + 1, y + 1)};
      ASSERT_EQ(drawn, (Cell{artformats::LookAlike(expected.character), expected.attribute}))
          << "column " << x + 1 << ", row " << y + 1;
    }
  }
  EXPECT_TRUE(driver.WrapsAtLineEnd());
  EXPECT_EQ(driver.CurrentAttribute(), 0x07);
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\r'), art.height);
  EXPECT_EQ(std::count(stream.begin(), stream.end(), '\n'), art.height);
  for (int byte : {7, 8, 9, 26}) {
    EXPECT_EQ(stream.find(static_cast<char>(byte)), std::string::npos) << byte;
  }
}

TEST(CellsToAnsiStream, ColoursAndCharactersAsTheCellsHoldThem) {
  // Every attribute, so that each change of bright, blink and both colours is made.
  ExpectDrawnAsCells(Art(64, 4, [](int x, int y) {
    return Cell{static_cast<std::uint8_t>('A' + x % 26), static_cast<std::uint8_t>(y * 64 + x)};
  }));
  // Attributes in a scrambled order.
  ExpectDrawnAsCells(Art(80, 20, [](int x, int y) {
    return Cell{0xDB, static_cast<std::uint8_t>((x * 37 + y * 101) * 13)};
  }));
}

TEST(CellsToAnsiStream, FullRowsDoNotWrapAndWideRowsKeepTheirLeft80Columns) {
  ExpectDrawnAsCells(Art(80, 24, [](int x, int y) {
    return Cell{static_cast<std::uint8_t>('0' + (x + y) % 10), 0x1E};
  }));
  ExpectDrawnAsCells(Art(160, 24, [](int x, int y) {
    return Cell{static_cast<std::uint8_t>(x < 80 ? 'L' : 'R'), static_cast<std::uint8_t>(y)};
  }));
  ExpectDrawnAsCells(Art(3, 5, [](int x, int y) {
    return Cell{static_cast<std::uint8_t>('a' + x + y), 0x4F};
  }));
}

TEST(CellsToAnsiStream, EveryCharacterDrawsItselfOrItsLookAlike) {
  ExpectDrawnAsCells(Art(64, 4, [](int x, int y) {
    return Cell{static_cast<std::uint8_t>(y * 64 + x), 0x07};
  }));
  for (std::uint8_t byte : kActedOn) {
    const std::uint8_t look_alike = artformats::LookAlike(byte);
    EXPECT_NE(look_alike, byte);
    EXPECT_EQ(std::find(std::begin(kActedOn), std::end(kActedOn), look_alike), std::end(kActedOn));
  }
}

TEST(CellsToAnsiStream, NoCellsNoStream) {
  EXPECT_EQ(artformats::CellsToAnsiStream(DecodedArt{}), "");
}

}  // namespace
