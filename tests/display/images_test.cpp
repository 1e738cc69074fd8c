// The six stored images: their stored form, their texts and their colours.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "display/images/images.hpp"
#include "platform/cp437.hpp"
#include "tests/display/display_test_support.hpp"

namespace {

using display::ScreenImage;
using display_test::ImageRowAttributes;
using display_test::ImageRowText;

struct Cell {
  std::uint8_t character = 0;
  std::uint8_t attribute = 0;
};

// Column x and row y of the image, 1-based.
Cell At(const ScreenImage& image, int x, int y) {
  const std::size_t i =
      2 * (static_cast<std::size_t>(y - 1) * image.Width() + static_cast<std::size_t>(x - 1));
  return Cell{image.Cells()[i], image.Cells()[i + 1]};
}

std::uint8_t Cp437(const char* utf8) {
  return static_cast<std::uint8_t>((*platform::Utf8ToCp437(utf8))[0]);
}

// The attributes of the non-blank cells from..to (0-based) of a row, blanks skipped.
std::vector<std::uint8_t> LetterAttributes(const ScreenImage& image, int row, int from, int to) {
  std::vector<std::uint8_t> out;
  const auto attributes = ImageRowAttributes(image, row);
  const auto cells = image.Cells();
  for (int i = from; i <= to; ++i) {
    if (cells[2 * (static_cast<std::size_t>(row) * image.Width() + static_cast<std::size_t>(i))] !=
        ' ') {
      out.push_back(attributes[static_cast<std::size_t>(i)]);
    }
  }
  return out;
}

// Colours that alternate between a and b in groups of one to three, both present.
void ExpectAlternatingGroups(const std::vector<std::uint8_t>& colours, std::uint8_t a,
                             std::uint8_t b, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(colours.empty());
  std::set<std::uint8_t> seen;
  std::size_t run = 0;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_TRUE(colours[i] == a || colours[i] == b) << "cell " << i;
    seen.insert(colours[i]);
    run = (i > 0 && colours[i] == colours[i - 1]) ? run + 1 : 1;
    EXPECT_LE(run, 3u) << "a group longer than three at cell " << i;
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(StoredImages, HeaderWordsAndSizesInStoredOrder) {
  struct Case {
    const char* name;
    ScreenImage image;
    std::uint16_t width, height;
  };
  const std::array<Case, 6> cases = {{
      {"MaskBar", display::images::MaskBar(), 80, 1},
      {"LogoScreen", display::images::LogoScreen(), 80, 25},
      {"ListFrame", display::images::ListFrame(), 17, 17},
      {"InfoPanel", display::images::InfoPanel(), 80, 4},
      {"TitleLine", display::images::TitleLine(), 57, 1},
      {"GroupBox", display::images::GroupBox(), 32, 7},
  }};
  const std::array<std::uint16_t, 6> lengths = {160, 4000, 578, 640, 114, 448};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.image.Width(), c.width);
    EXPECT_EQ(c.image.Height(), c.height);
    EXPECT_EQ(c.image.Length(), lengths[i]);
    // Little-endian words, then exactly the cell block.
    EXPECT_EQ(c.image.stored[0], c.width & 0xFF);
    EXPECT_EQ(c.image.stored[1], c.width >> 8);
    EXPECT_EQ(c.image.stored[4], lengths[i] & 0xFF);
    EXPECT_EQ(c.image.stored[5], lengths[i] >> 8);
    EXPECT_EQ(c.image.stored.size(), 6u + lengths[i]);
    // Stored one after another in this order.
    if (i > 0) {
      const ScreenImage& before = cases[i - 1].image;
      EXPECT_EQ(before.stored.data() + before.stored.size(), c.image.stored.data());
    }
  }
}

TEST(StoredImages, ListFrameTextsAndColours) {
  const ScreenImage frame = display::images::ListFrame();
  const std::array<std::string, 17> rows = {
      " · ∙ ─ ─────────┼", " ∙ ZARNE ViEWeR │", " :·∙──────────∙·│", " |              │",
      " │              │", " │              │", " │              │", " │              │",
      " │              │", " │              │", " │              │", " │              │",
      " │              │", " │              │", " │              │", " │              │",
      " ┼──────────────┼"};
  for (int r = 0; r < 17; ++r)
    EXPECT_EQ(ImageRowText(frame, r), rows[static_cast<std::size_t>(r)]) << "row " << r;

  for (int r = 0; r < 17; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const int y = r + 1;
    EXPECT_EQ(At(frame, 1, y).attribute, 0x0F);
    const bool red_left = r == 13 || r == 15 || r == 16;
    EXPECT_EQ(At(frame, 2, y).attribute, red_left ? 0x04 : 0x08);
    const std::uint8_t right = r <= 3 ? 0x08 : (r <= 9 || r == 11) ? 0x04 : 0x0C;
    EXPECT_EQ(At(frame, 17, y).attribute, right);
  }
  // Top ornaments dark grey; the short rule of row 2 and the bottom line red and light red.
  for (const int x : {2, 4, 6, 8, 16}) EXPECT_EQ(At(frame, x, 1).attribute, 0x08) << x;
  for (const int x : {2, 3, 4, 15, 16}) EXPECT_EQ(At(frame, x, 3).attribute, 0x08) << x;
  std::set<std::uint8_t> rule;
  std::set<std::uint8_t> bottom;
  for (int x = 5; x <= 14; ++x) rule.insert(At(frame, x, 3).attribute);
  for (int x = 3; x <= 16; ++x) bottom.insert(At(frame, x, 17).attribute);
  EXPECT_EQ(rule, (std::set<std::uint8_t>{0x04, 0x0C}));
  EXPECT_EQ(bottom, (std::set<std::uint8_t>{0x04, 0x0C}));
  // The title fades from bright white to dark grey and back.
  EXPECT_EQ(LetterAttributes(frame, 1, 3, 14),
            (std::vector<std::uint8_t>{0x0F, 0x0F, 0x07, 0x07, 0x08, 0x08, 0x08, 0x07, 0x07, 0x0F,
                                       0x0F}));
  // The inner area, screen columns 3 to 16 of rows 6 to 18, is blank bright white.
  for (int y = 4; y <= 16; ++y) {
    for (int x = 3; x <= 16; ++x) {
      EXPECT_EQ(At(frame, x, y).character, ' ');
      EXPECT_EQ(At(frame, x, y).attribute, 0x0F);
    }
  }
}

TEST(StoredImages, InfoPanelTextsAndColours) {
  const ScreenImage panel = display::images::InfoPanel();
  EXPECT_EQ(ImageRowText(panel, 0),
            "┌────────────────────── ──── ─∙·       ·∙─ ── ─────────────────────────────────┐");
  EXPECT_EQ(ImageRowText(panel, 1),
            "│ Artist [             ]  Desc [                                              ]│");
  EXPECT_EQ(ImageRowText(panel, 2),
            "└──────────────────────── ──── ─∙ ·      ·∙ ─ ── ──────────────────────────────┘");
  // The byte 0x1D shows as a left-right arrow.
  EXPECT_EQ(ImageRowText(panel, 3),
            " DiSP [      ]  ↔-Speed Scroll  ƒ1-Speed  ƒ2-Mask Options  ENTER-View  ESC=Quit ");
  EXPECT_EQ(At(panel, 17, 4).character, 0x1D);

  // Box lines dark grey, lit at the top left and the bottom right; gaps green.
  for (const int y : {1, 3}) {
    for (int x = 1; x <= 80; ++x) {
      const Cell cell = At(panel, x, y);
      std::uint8_t expected = cell.character == ' ' ? 0x02 : 0x08;
      if (y == 1 && x == 1) expected = 0x0F;
      if (y == 1 && x == 2) expected = 0x07;
      if (y == 3 && x == 79) expected = 0x07;
      if (y == 3 && x == 80) expected = 0x0F;
      EXPECT_EQ(cell.attribute, expected) << "column " << x << ", row " << y;
    }
  }
  // Row 23: bright white borders, green and light green labels, green fields and brackets.
  EXPECT_EQ(At(panel, 1, 2).attribute, 0x0F);
  EXPECT_EQ(At(panel, 80, 2).attribute, 0x0F);
  for (const auto& [from, to] : {std::pair{3, 8}, std::pair{27, 30}}) {
    for (int x = from; x <= to; ++x) {
      EXPECT_TRUE(At(panel, x, 2).attribute == 0x02 || At(panel, x, 2).attribute == 0x0A);
      if (x > from) {
        EXPECT_NE(At(panel, x, 2).attribute, At(panel, x - 1, 2).attribute) << x;
      }
    }
  }
  for (int x = 9; x <= 26; ++x) EXPECT_EQ(At(panel, x, 2).attribute, 0x02) << x;
  for (int x = 31; x <= 79; ++x) EXPECT_EQ(At(panel, x, 2).attribute, 0x02) << x;
  // The fields: artist columns 11..23, description 33..78, speed word 8..13 of row 25.
  struct Field {
    int row, first, last;
  };
  for (const Field f : {Field{2, 11, 23}, Field{2, 33, 78}, Field{4, 8, 13}}) {
    EXPECT_EQ(At(panel, f.first - 1, f.row).character, '[');
    EXPECT_EQ(At(panel, f.last + 1, f.row).character, ']');
    for (int x = f.first; x <= f.last; ++x) EXPECT_EQ(At(panel, x, f.row).character, ' ');
  }

  // Row 25: DiSP in light magenta and magenta between magenta brackets, bright cyan keys,
  // the words in groups of light blue and blue, green blanks.
  EXPECT_EQ(LetterAttributes(panel, 3, 1, 4), (std::vector<std::uint8_t>{0x0D, 0x05, 0x0D, 0x05}));
  EXPECT_EQ(At(panel, 7, 4).attribute, 0x05);
  EXPECT_EQ(At(panel, 14, 4).attribute, 0x05);
  struct Key {
    int first, last;  // the key name, 1-based columns
    int words_end;    // the last column of the words after it
  };
  for (const Key k :
       {Key{17, 17, 30}, Key{33, 34, 40}, Key{43, 44, 57}, Key{60, 64, 69}, Key{72, 74, 79}}) {
    for (int x = k.first; x <= k.last; ++x) EXPECT_EQ(At(panel, x, 4).attribute, 0x0B) << x;
    ExpectAlternatingGroups(LetterAttributes(panel, 3, k.last, k.words_end - 1), 0x09, 0x01,
                            "words after column " + std::to_string(k.first));
  }
  for (int x = 1; x <= 80; ++x) {
    if (At(panel, x, 4).character == ' ') {
      EXPECT_EQ(At(panel, x, 4).attribute, 0x02) << x;
    }
  }
}

TEST(StoredImages, MaskBarTextAndColours) {
  const ScreenImage bar = display::images::MaskBar();
  EXPECT_EQ(ImageRowText(bar, 0),
            std::string(24, ' ') + "SPACE=Toggle Group  ESC=Exit" + std::string(28, ' '));
  for (int x = 1; x <= 80; ++x) {
    if (At(bar, x, 1).character == ' ') {
      EXPECT_EQ(At(bar, x, 1).attribute, 0x01) << x;
    }
  }
  for (const int x : {25, 26, 27, 28, 29, 45, 46, 47})
    EXPECT_EQ(At(bar, x, 1).attribute, 0x0B) << x;
  std::vector<std::uint8_t> others = LetterAttributes(bar, 0, 29, 43);
  const std::vector<std::uint8_t> exit_word = LetterAttributes(bar, 0, 47, 51);
  others.insert(others.end(), exit_word.begin(), exit_word.end());
  ExpectAlternatingGroups(others, 0x09, 0x01, "the other letters");
}

TEST(StoredImages, TitleLineCountsOutItsFiftySevenCells) {
  const ScreenImage title = display::images::TitleLine();
  const std::string text = ImageRowText(title, 0);
  EXPECT_EQ(text, "  ────Z/┤RNE─ViEWeR─v1.0───cODE bY tHE mOON tAPiR─[ZARNE]");
  const std::vector<std::uint8_t> colours = ImageRowAttributes(title, 0);
  const auto cells = title.Cells();
  const auto character = [&](int i) { return cells[2 * static_cast<std::size_t>(i)]; };
  const std::uint8_t rule = Cp437("─");

  EXPECT_EQ(character(0), ' ');
  EXPECT_EQ(colours[0], 0x0B);  // what the moving title leaves on its track
  int last_rule = -1;
  for (int i = 0; i < 57; ++i) {
    if (character(i) == rule) last_rule = i;
  }
  ASSERT_EQ(last_rule, 49);
  for (int i = 0; i < 57; ++i) {
    if (character(i) == rule) {
      EXPECT_EQ(colours[static_cast<std::size_t>(i)], i == last_rule ? 0x09 : 0x01) << i;
    }
  }
  // The name and VIEWER (cells 6..18 but the joining rule) in magenta and light magenta.
  std::set<std::uint8_t> name;
  for (int i = 6; i <= 18; ++i) {
    if (character(i) != rule) name.insert(colours[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(name, (std::set<std::uint8_t>{0x05, 0x0D}));
  EXPECT_EQ(colours[20], 0x03);                                                            // v
  for (const int i : {21, 22, 23}) EXPECT_EQ(colours[static_cast<std::size_t>(i)], 0x0B);  // 1.0
  // The credit: green, then red and light red.
  for (int i = 27; i <= 34; ++i) EXPECT_EQ(colours[static_cast<std::size_t>(i)], 0x02) << i;
  std::set<std::uint8_t> handle;
  for (int i = 35; i <= 48; ++i) handle.insert(colours[static_cast<std::size_t>(i)]);
  EXPECT_EQ(handle, (std::set<std::uint8_t>{0x04, 0x0C}));
  // The bracketed name alternates bright white, light grey and dark grey.
  const std::array<std::uint8_t, 3> cycle = {0x0F, 0x07, 0x08};
  for (int i = 50; i < 57; ++i)
    EXPECT_EQ(colours[static_cast<std::size_t>(i)], cycle[static_cast<std::size_t>(i - 50) % 3])
        << i;
  EXPECT_EQ(character(50), '[');
  EXPECT_EQ(character(56), ']');
}

TEST(StoredImages, GroupBoxTextsMarksAndColours) {
  const ScreenImage box = display::images::GroupBox();
  const std::array<std::string, 7> rows = {
      " ┌─────────┌─┐────────┌─┐─── ─∙·", " │  Z/┤RNE │■    M/┤X │■        ",
      " │    ACiD │■     BÆD │■        ", " │     iCE │■   TRiBE │■        ",
      " │   iMAGE │■    EViL │■        ", " │ NEMESiS │■    ANSi │■        ",
      " └─────────└─┘────────└─┘ ─∙·   "};
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(ImageRowText(box, r), rows[static_cast<std::size_t>(r)]) << "row " << r;

  const std::uint8_t mark = Cp437("■");
  const std::set<std::uint8_t> line_chars = {Cp437("─"), Cp437("┌"), Cp437("┐"), Cp437("└"),
                                             Cp437("┘"), Cp437("│"), Cp437("∙"), Cp437("·")};
  const std::set<std::uint8_t> light_red_chars = {'i', Cp437("Æ"), '/', Cp437("┤")};
  for (int y = 1; y <= 7; ++y) {
    for (int x = 1; x <= 32; ++x) {
      const Cell cell = At(box, x, y);
      SCOPED_TRACE("box column " + std::to_string(x) + ", row " + std::to_string(y));
      // Screen columns 46 and 57 of rows 15..19 hold the marks, and only they.
      const bool mark_place = (x == 13 || x == 24) && y >= 2 && y <= 6;
      EXPECT_EQ(cell.character == mark, mark_place);
      if (mark_place) {
        EXPECT_EQ(cell.attribute, 0x08);
      } else if (cell.character == ' ') {
        EXPECT_EQ(cell.attribute, 0x0F);
      } else if (line_chars.count(cell.character) != 0) {
        EXPECT_TRUE(cell.attribute == 0x0F || cell.attribute == 0x07 || cell.attribute == 0x08);
      } else {
        EXPECT_EQ(cell.attribute, light_red_chars.count(cell.character) != 0 ? 0x0C : 0x04);
      }
    }
    // Left labels end at screen column 43, right labels at column 54.
    if (y >= 2 && y <= 6) {
      EXPECT_NE(At(box, 10, y).character, ' ');
      EXPECT_EQ(At(box, 11, y).character, ' ');
      EXPECT_NE(At(box, 21, y).character, ' ');
      EXPECT_EQ(At(box, 22, y).character, ' ');
    }
  }
}

TEST(StoredImages, LogoScreenCellFacts) {
  const ScreenImage logo = display::images::LogoScreen();
  // Blank rows: 1, 22 and 23 in dark grey, 24 and 25 in bright white.
  for (const int y : {1, 22, 23, 24, 25}) {
    for (int x = 1; x <= 80; ++x) {
      EXPECT_EQ(At(logo, x, y).character, ' ') << x << "," << y;
      EXPECT_EQ(At(logo, x, y).attribute, y >= 24 ? 0x0F : 0x08) << x << "," << y;
    }
  }
  // The red full blocks where the list frame and the mask dialog add their own.
  for (const auto& [x, y] : {std::pair{18, 19}, std::pair{34, 20}, std::pair{66, 20}}) {
    EXPECT_EQ(At(logo, x, y).character, Cp437("█")) << x << "," << y;
    EXPECT_EQ(At(logo, x, y).attribute, 0x04) << x << "," << y;
  }

  const std::set<std::uint8_t> art_chars = {' ',        Cp437("▄"), Cp437("▀"),
                                            Cp437("█"), Cp437("▌"), Cp437("▐"),
                                            Cp437("░"), Cp437("▒"), Cp437("▓")};
  const std::set<std::uint8_t> blue = {0x09, 0x19, 0x08};
  const std::set<std::uint8_t> red = {0x04, 0x0C, 0x4C, 0x08};
  int signature_cells = 0;
  std::set<std::uint8_t> logo_colours;
  std::set<std::uint8_t> drawing_colours;
  for (int y = 2; y <= 21; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const Cell cell = At(logo, x, y);
      SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
      if (art_chars.count(cell.character) == 0) {
        // Only the artist's signature, below the letters, is made of other characters.
        EXPECT_TRUE(y >= 10 && y <= 14);
        ++signature_cells;
        continue;
      }
      // Blanks are dark grey but inside the solid areas of the letters and the drawing.
      if (cell.character == ' ') {
        EXPECT_TRUE(cell.attribute == 0x08 || cell.attribute == 0x19 || cell.attribute == 0x4C);
      }
      if (y <= 7) {
        EXPECT_EQ(blue.count(cell.attribute), 1u);  // the letters, above the drawing
        if (x < 21) {
          EXPECT_EQ(cell.attribute, 0x08);
        }
        logo_colours.insert(cell.attribute);
      } else if (y >= 15) {
        EXPECT_EQ(red.count(cell.attribute), 1u);  // the drawing, below the drips
        drawing_colours.insert(cell.attribute);
      } else {
        EXPECT_TRUE(blue.count(cell.attribute) == 1 || red.count(cell.attribute) == 1);
      }
    }
  }
  EXPECT_GT(signature_cells, 0);
  EXPECT_EQ(logo_colours, blue);
  EXPECT_EQ(drawing_colours, red);
  // The ground line runs from column 2 to column 80 in rows 20 and 21.
  for (const int y : {20, 21}) {
    EXPECT_EQ(At(logo, 1, y).character, ' ');
    for (int x = 2; x <= 80; ++x) {
      EXPECT_NE(At(logo, x, y).character, ' ') << x << "," << y;
      EXPECT_NE(red.count(At(logo, x, y).attribute), 0u) << x << "," << y;
      EXPECT_NE(At(logo, x, y).attribute, 0x08) << x << "," << y;
    }
  }
}

}  // namespace
