// Turns the readable screen-image sources (display/images/*.img) into the constant data that
// the program holds: one C++ source with the images in their stored form, three
// little-endian 16-bit words (width, height, length of the cell block = width x height x 2)
// and then the cells, character byte then attribute byte, row by row.
//
// Usage: image_compiler --output FILE.cpp SOURCE.img...
// The images are stored in the order of the sources on the command line.
//
// A source, line by line ('#' starts a comment line; blank lines are skipped):
//   image NAME            the accessor's name in display::images
//   size W H              cells per row (1..80) and rows (1..25)
//   key C HH              colour code C (one printable ASCII character but '|' and '#')
//                         stands for attribute 0xHH
//   text                  then H lines "|...|" of W characters in UTF-8 (code page 437 forms)
//   colours               then H lines "|...|" of W colour codes
// The bars mark the ends of a row only, so that blanks at the end of a row survive editors;
// a bar inside a row is an ordinary character. Outside the grids, '#' starts a comment that
// runs to the end of the line.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.hpp"

namespace {

constexpr int kMaxWidth = 80;
constexpr int kMaxHeight = 25;

struct Image {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> characters;  // width x height, code page 437
  std::vector<std::uint8_t> attributes;  // width x height
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class SourceError {
 public:
  SourceError(std::string where, std::string what) : message_(where + ": " + what) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// One source file, read line by line with its line numbers for the messages.
class SourceReader {
 public:
  explicit SourceReader(std::string path) : path_(std::move(path)) {}

  Image Read() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw SourceError(path_, "cannot be read");
    std::string line;
    while (std::getline(in, line)) {
      ++line_number_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (expecting_rows_ > 0) {
        TakeRow(line);
      } else if (!line.empty() && line.front() != '#') {
        TakeDirective(line);
      }
    }
    if (expecting_rows_ > 0) Fail("the file ends inside a grid");
    if (image_.name.empty()) Fail("no 'image' line");
    if (!have_text_) Fail("no 'text' grid");
    if (!have_colours_) Fail("no 'colours' grid");
    return image_;
  }

 private:
  enum class Grid : std::uint8_t { kNone, kText, kColours };

  [[noreturn]] void Fail(const std::string& what) const {
    throw SourceError(path_ + ":" + std::to_string(line_number_), what);
  }

  void TakeDirective(const std::string& full_line) {
    const std::string line = full_line.substr(0, full_line.find('#'));  // a comment to the end
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "image") {
      if (!(words >> image_.name)) Fail("'image' needs a name");
    } else if (word == "size") {
      if (!(words >> image_.width >> image_.height) || image_.width < 1 ||
          image_.width > kMaxWidth || image_.height < 1 || image_.height > kMaxHeight) {
        Fail("'size' needs a width 1..80 and a height 1..25");
      }
    } else if (word == "key") {
      TakeKey(words);
    } else if (word == "text" || word == "colours") {
      StartGrid(word == "text" ? Grid::kText : Grid::kColours);
    } else {
      Fail("unknown line '" + line + "'");
    }
    std::string rest;
    if (words >> rest) Fail("unexpected '" + rest + "'");
  }

  void TakeKey(std::istringstream& words) {
    std::string code;
    std::string hex;
    if (!(words >> code >> hex) || code.size() != 1 || hex.size() != 2) {
      Fail("'key' needs one code character (not '|' or '#') and two hexadecimal digits");
    }
    if (code[0] == '|' || !IsHexDigit(hex[0]) || !IsHexDigit(hex[1])) {
      Fail("'key " + code + " " + hex + "': a code (not '|') and two hexadecimal digits");
    }
    const int value = std::stoi(hex, nullptr, 16);
    if (!keys_.emplace(code[0], static_cast<std::uint8_t>(value)).second) {
      Fail(std::string("code '") + code + "' given twice");
    }
  }

  void StartGrid(Grid grid) {
    if (image_.width == 0) Fail("'size' must come before a grid");
    if ((grid == Grid::kText && have_text_) || (grid == Grid::kColours && have_colours_)) {
      Fail("a grid given twice");
    }
    grid_ = grid;
    expecting_rows_ = image_.height;
    (grid == Grid::kText ? have_text_ : have_colours_) = true;
  }

  void TakeRow(const std::string& line) {
    if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
      Fail("a grid row must start and end with '|'");
    }
    const std::string_view inner = std::string_view(line).substr(1, line.size() - 2);
    if (grid_ == Grid::kText) {
      const std::optional<std::string> cp437 = platform::Utf8ToCp437(inner);
      if (!cp437) Fail("a character without a code page 437 form, or bad UTF-8");
      CheckWidth(cp437->size());
      for (const char c : *cp437) image_.characters.push_back(static_cast<std::uint8_t>(c));
    } else {
      CheckWidth(inner.size());
      for (const char code : inner) {
        const auto found = keys_.find(code);
        if (found == keys_.end()) Fail(std::string("colour code '") + code + "' has no 'key'");
        image_.attributes.push_back(found->second);
      }
    }
    --expecting_rows_;
  }

  void CheckWidth(std::size_t cells) const {
    if (cells != static_cast<std::size_t>(image_.width)) {
      Fail("a row of " + std::to_string(cells) + " cells, the image is " +
           std::to_string(image_.width) + " wide");
    }
  }

  std::string path_;
  int line_number_ = 0;
  Image image_{};
  std::map<char, std::uint8_t> keys_{};
  Grid grid_ = Grid::kNone;
  int expecting_rows_ = 0;
  bool have_text_ = false;
  bool have_colours_ = false;
};

void AppendWord(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::vector<std::uint8_t> StoredForm(const Image& image) {
  std::vector<std::uint8_t> out;
  const int cells = image.width * image.height;
  AppendWord(out, image.width);
  AppendWord(out, image.height);
  AppendWord(out, cells * 2);
  for (std::size_t i = 0; i < static_cast<std::size_t>(cells); ++i) {
    out.push_back(image.characters[i]);
    out.push_back(image.attributes[i]);
  }
  return out;
}

std::string GeneratedSource(const std::vector<Image>& images) {
  std::vector<std::uint8_t> stored;
  std::vector<std::pair<std::size_t, std::size_t>> places;  // offset, size
  for (const Image& image : images) {
    const std::vector<std::uint8_t> one = StoredForm(image);
    places.emplace_back(stored.size(), one.size());
    stored.insert(stored.end(), one.begin(), one.end());
  }

  std::ostringstream out;
  out << "// Generated by tools/image_compiler from the sources in display/images/. Do not edit.\n"
      << "#include <array>\n#include <cstdint>\n\n#include \"display/images/images.hpp\"\n\n"
      << "namespace display::images {\nnamespace {\n\n"
      << "// The images one after another, in their stored order.\n"
      << "constexpr std::array<std::uint8_t, " << stored.size() << "> kStored = {";
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    std::array<char, 8> hex{};
    std::snprintf(hex.data(), hex.size(), " 0x%02X,", stored[i]);
    out << hex.data();
  }
  out << "\n};\n\n}  // namespace\n\n";
  for (std::size_t i = 0; i < images.size(); ++i) {
    out << "ScreenImage " << images[i].name << "() {\n"
        << "  return ScreenImage{std::span<const std::uint8_t>(kStored.data() + " << places[i].first
        << ", " << places[i].second << ")};\n}\n\n";
  }
  out << "}  // namespace display::images\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else {
      sources.emplace_back(arg);
    }
  }
  if (output.empty() || sources.empty()) {
    std::cerr << "usage: image_compiler --output FILE.cpp SOURCE.img...\n";
    return 2;
  }
  std::vector<Image> images;
  try {
    for (const std::string& source : sources) images.push_back(SourceReader(source).Read());
  } catch (const SourceError& error) {
    std::cerr << "image_compiler: " << error.Message() << "\n";
    return 1;
  }
  const std::string text = GeneratedSource(images);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::cerr << "image_compiler: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
