// zarneview --thumbnail SIZE IN OUT through the binary: the picture is the top 25 rows of
// what --show --png --whole draws, averaged down (each format, larger than its top, and the
// shared corpus); bad sizes are usage errors; hostile files end with an error and no OUT,
// or a picture, in bounded time and memory; under strace, run by the thumbnailer's Exec
// line with no usable temporary directory, it writes no file but OUT. (The Exec line in a
// file manager's walls, on the staged package: tests/desktop/thumbnailer_exec_test.sh.)

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "picture/area_scale.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/temp_dir.hpp"

#if ZARNE_HAVE_PNG
#include <png.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::ShellQuote;
using test_support::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The bounds every run is held to: generous, for a loaded machine.
constexpr int kTimeoutSeconds = 60;
constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t{1} << 30;

struct Ran {
  int exit_code = -1;
  std::string err;
};

// `command` (a shell command line, its words quoted) in `dir`, standard input from
// /dev/null, under a time limit and (but with the sanitizers, which reserve terabytes of
// address space) a bound on memory; `prefix` goes before it all (the environment, a trap).
Ran Shell(const std::string& dir, const std::string& command, const std::string& prefix = "") {
  const TempDir scratch("zarne-thumb-run");
  std::string line = "cd " + ShellQuote(dir) + " && " + prefix + " timeout " +
                     std::to_string(kTimeoutSeconds) + " ";
  if (!kSanitized) line += "prlimit --as=" + std::to_string(kAddressSpaceBytes) + " ";
  line += command + " 2>" + ShellQuote(scratch.File("err")) + " </dev/null >/dev/null";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.Get("err")};
}

std::string Command(const std::vector<std::string>& args) {
  std::string command = ShellQuote(ZARNE_BINARY);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  return command;
}

Ran Thumbnail(const std::string& dir, int size, const std::string& in, const std::string& out) {
  return Shell(dir, Command({"--thumbnail", std::to_string(size), in, out}));
}

std::string Word(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The byte 26 and a SAUCE record; `title` and `font` as given.
std::string Sauce(int data_type, int file_type, int t_info1, std::uint8_t flags,
                  std::string_view title = "", std::string_view font = "") {
  std::string record = "SAUCE00";
  std::string title_field(title.substr(0, 35));
  title_field.resize(35, ' ');
  record += title_field + std::string(40, ' ') + "19960501" + std::string(4, '\0');
  record += static_cast<char>(data_type);
  record += static_cast<char>(file_type);
  record += Word(t_info1) + Word(0) + Word(0) + Word(0);
  record += '\0';  // no comment lines
  record += static_cast<char>(flags);
  std::string font_name(font.substr(0, 22));
  font_name.resize(22, '\0');
  return "\x1A" + record + font_name;
}
constexpr std::uint8_t kIce = 0x01;
constexpr std::uint8_t kEightPixels = 0x02;

// A cell that differs from row to row and column to column, so a row drawn in the wrong
// place shows.
char Glyph(int x, int y) { return static_cast<char>(0x21 + (x * 5 + y * 3) % 200); }
char Colour(int x, int y) { return static_cast<char>((x * 7 + y * 13) & 0xFF); }

std::string Pairs(int width, int rows) {
  std::string cells;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) cells += {Glyph(x, y), Colour(x, y)};
  }
  return cells;
}

std::string Font(int height) {
  std::string glyphs;
  for (int i = 0; i < 256 * height; ++i) glyphs += static_cast<char>((i * 37 + i / height) & 0xFF);
  return glyphs;
}

std::string Palette(int entries) {
  std::string rgb;
  for (int i = 0; i < 3 * entries; ++i) rgb += static_cast<char>((i * 11) % 64);
  return rgb;
}

// XBin rows compressed in each kind of run: a cell repeated, a character in changing
// colours, colours under changing characters, cells as they are.
std::string XBinRows(int width, int rows) {
  std::string data;
  for (int y = 0; y < rows; ++y) {
    int x = 0;
    const auto run = [&](int kind, int count) {
      data += static_cast<char>(kind << 6 | (count - 1));
      if (kind == 3) data += {Glyph(x, y), Colour(x, y)};
      if (kind == 1) data += Glyph(x, y);
      if (kind == 2) data += Colour(x, y);
      for (int i = 0; i < count && kind != 3; ++i) {
        if (kind == 0) data += {Glyph(x + i, y), Colour(x + i, y)};
        if (kind == 1) data += Colour(x + i, y);
        if (kind == 2) data += Glyph(x + i, y);
      }
      x += count;
    };
    run(3, 20);
    run(1, 30);
    run(2, 10);
    run(0, width - 60);
  }
  return data;
}

// iCE Draw rows: a run of ten, then cells as they are.
std::string IceDrawRows(int rows) {
  std::string data;
  for (int y = 0; y < rows; ++y) {
    data += std::string("\x01\x00", 2) + Word(10) + std::string{Glyph(0, y), Colour(0, y)};
    for (int x = 10; x < 80; ++x) data += {Glyph(x, y), Colour(x, y)};
  }
  return data;
}

// Stream formats and ANSI: `rows` lines, each of its own colours.
std::string TundraRows(int rows) {
  std::string data = "\x18TUNDRA24";
  for (int y = 0; y < rows; ++y) {
    data += "\x06" + std::string{Glyph(0, y)} + BigEndian32(0xFF5555) +
            BigEndian32(y % 2 == 0 ? 0x0000AA : 0xAA5500);
    for (int x = 1; x < 80; ++x) data += Glyph(x, y);
  }
  return data;
}

// Each cell in its own colours, so that the file is longer than a stream format's top.
std::string PcBoardRows(int rows) {
  std::string data;
  const char* hex = "0123456789ABCDEF";
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 80; ++x) {
      const auto colour = static_cast<unsigned char>(Colour(x, y));
      data += std::string("@X") + hex[(colour >> 4) & 7] + hex[colour & 15] + Glyph(x, y);
    }
  }
  return data;
}

std::string AvatarRows(int rows) {
  std::string data;
  for (int y = 0; y < rows; ++y) {
    data += std::string("\x16\x01") + static_cast<char>(0x10 + y % 0x6F) + "line " +
            std::to_string(y) + "\x19" + Glyph(y, 0) + static_cast<char>(30 + y) + "\r\n";
  }
  return data;
}

std::string AnsiRows(int rows, bool bright_backgrounds) {
  std::string data = "\x1B[0m\x1B[2J";
  for (int y = 0; y < rows; ++y) {
    data += "\x1B[" + std::string(bright_backgrounds ? "5;" : "") + std::to_string(30 + y % 8) +
            ";" + std::to_string(40 + (y / 8) % 8) + "m";
    for (int x = 0; x < 79; ++x) data += Glyph(x, y);
    data += "\x1B[0m\r\n";
  }
  return data;
}

struct FormatCase {
  std::string name;
  std::string file;
  int cell_height = 16;  // of the font the piece is drawn in
};

// Each format's piece, longer than the part of it that its top reads.
std::vector<FormatCase> FormatCases() {
  return {
      {"wide.bin", Pairs(160, 40) + Sauce(5, 80, 0, kIce | kEightPixels)},
      {"plain.bin", Pairs(160, 30)},
      {"packed.xb",
       std::string("XBIN\x1A", 5) + Word(100) + Word(100) + "\x08\x0F" + Palette(16) + Font(8) +
           XBinRows(100, 100),
       8},
      {"raw.xb", std::string("XBIN\x1A", 5) + Word(90) + Word(30) + "\x10\x00" + Pairs(90, 30)},
      {"pairs.adf", "\x01" + Palette(64) + Font(16) + Pairs(80, 40)},
      {"runs.idf", std::string("\x04"
                               "1.4",
                               4) +
                       Word(0) + Word(0) + Word(79) + Word(99) + IceDrawRows(100) + Font(16) +
                       Palette(16)},
      {"colours.tnd", TundraRows(40)},
      {"codes.pcb", PcBoardRows(700)},
      {"codes.avt", AvatarRows(40)},
      {"scrolls.ans", AnsiRows(60, false)},
      {"ice.ans", AnsiRows(60, true) + Sauce(1, 1, 80, kIce | kEightPixels)},
  };
}

fs::path Corpus() {
  const char* set = std::getenv("ZARNE_ART_CORPUS");
  return set != nullptr ? fs::path(set) : fs::path(ZARNE_SHARED_DIR) / "art-corpus";
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  if (!fs::is_directory(Corpus())) return files;
  for (const auto& entry : fs::directory_iterator(Corpus())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "README.md" && name != "SOURCES.tsv") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

#if ZARNE_HAVE_PNG

// The PNG at `path` as RGB; width 0 when it is no PNG.
picture::RgbImage ReadPng(const std::string& path) {
  picture::RgbImage picture;
  picture.width = 0;
  picture.height = 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0) {
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
  }
  png_image_free(&image);
  return picture;
}

// What the thumbnail should be: the whole piece's picture, its top `rows` rows of
// `cell_height` pixels, averaged down to fit `size`.
picture::RgbImage ExpectedThumbnail(const std::string& dir, const std::string& in, int size,
                                    int cell_height) {
  const std::string whole = (fs::path(dir) / "whole.png").string();
  const Ran run = Shell(dir, Command({"--headless", "--show", in, "--png", whole, "--whole"}));
  EXPECT_EQ(run.exit_code, 0) << in << ": " << run.err;
  picture::RgbImage top = ReadPng(whole);
  fs::remove(whole);
  top.height = std::min(top.height, 25 * cell_height);
  top.pixels.resize(3 * static_cast<std::size_t>(top.width) * static_cast<std::size_t>(top.height));
  return picture::ScaleDown(top, picture::FitWithin(top.width, top.height, size));
}

void ExpectTopOfWhole(const std::string& dir, const std::string& in, int size, int cell_height) {
  const std::string out = (fs::path(dir) / "thumb.png").string();
  const Ran run = Thumbnail(dir, size, in, out);
  ASSERT_EQ(run.exit_code, 0) << in << ": " << run.err;
  EXPECT_EQ(run.err, "") << in;
  const picture::RgbImage thumbnail = ReadPng(out);
  fs::remove(out);
  EXPECT_EQ(std::max(thumbnail.width, thumbnail.height), size) << in;
  const picture::RgbImage expected = ExpectedThumbnail(dir, in, size, cell_height);
  EXPECT_EQ(thumbnail.width, expected.width) << in;
  EXPECT_EQ(thumbnail.height, expected.height) << in;
  EXPECT_TRUE(thumbnail.pixels == expected.pixels) << in << " at " << size << ": pixels differ";
}

TEST(Thumbnail, EachFormatsTopIsTheTopOfItsWholePicture) {
  const TempDir dir("zarne-thumb");
  for (const FormatCase& c : FormatCases()) {
    dir.Put(c.name, c.file);
    ExpectTopOfWhole(dir.Str(), c.name, 256, c.cell_height);
  }
  // Other sizes: a thumbnail of one pixel, and one the size of the picture.
  ExpectTopOfWhole(dir.Str(), "ice.ans", 1, 16);
  ExpectTopOfWhole(dir.Str(), "scrolls.ans", 720, 16);
}

TEST(Thumbnail, EachCorpusFilesTopIsTheTopOfItsWholePicture) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no art corpus at " << Corpus();
  const TempDir dir("zarne-thumb");
  for (const fs::path& file : files) ExpectTopOfWhole(dir.Str(), file.string(), 256, 16);
}

#endif

// A picture that fits SIZE, or with the run's error, none.
void ExpectPictureOrNone(const std::string& title, const Ran& run, const fs::path& out, int size) {
  EXPECT_NE(run.exit_code, -1) << title << ": did not end by itself";
  EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << title << ": an escape reached stderr";
  if (run.exit_code != 0) {
    EXPECT_EQ(run.exit_code, 2) << title << ": " << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << title << ": OUT left behind";
    EXPECT_NE(run.err, "") << title;
    return;
  }
#if ZARNE_HAVE_PNG
  const picture::RgbImage picture = ReadPng(out.string());
  EXPECT_GT(picture.width, 0) << title;
  EXPECT_LE(std::max(picture.width, picture.height), size) << title;
#endif
}

TEST(Thumbnail, BadSizesAndMisusesAreCommandLineErrors) {
  const TempDir dir("zarne-thumb");
  dir.Put("a.ans", "art");
  struct Case {
    std::vector<std::string> args;
    std::string told;
  };
  const std::vector<Case> cases = {
      {{"--thumbnail", "0", "a.ans", "o.png"}, "thumbnail size '0' is not a whole number"},
      {{"--thumbnail", "1025", "a.ans", "o.png"}, "from 1 to 1024"},
      {{"--thumbnail", "-5", "a.ans", "o.png"}, "thumbnail size '-5'"},
      {{"--thumbnail", "12x", "a.ans", "o.png"}, "thumbnail size '12x'"},
      {{"--thumbnail", "", "a.ans", "o.png"}, "thumbnail size ''"},
      {{"--thumbnail", "99999999999", "a.ans", "o.png"}, "thumbnail size '99999999999'"},
      {{"--thumbnail", "256", "a.ans"}, "--thumbnail needs SIZE, IN and OUT"},
      {{"--thumbnail"}, "--thumbnail needs a value"},
      {{"--thumbnail", "256", "a.ans", "o.png", "more"}, "--thumbnail SIZE IN OUT runs alone"},
      {{"--show", "a.ans", "--thumbnail", "256", "a.ans", "o.png"}, "runs alone"},
      {{"--headless", "--thumbnail", "256", "a.ans", "o.png"}, "runs alone"},
  };
  for (const Case& c : cases) {
    const Ran run = Shell(dir.Str(), Command(c.args));
    EXPECT_EQ(run.exit_code, 2) << c.told;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    EXPECT_FALSE(dir.Has("o.png")) << c.told;
  }
  // A good one beside them, with the pictures' options it takes.
  EXPECT_EQ(Shell(dir.Str(), Command({"--blink", "bright", "--thumbnail=64", "a.ans", "o.png"}))
                .exit_code,
            0);
  EXPECT_TRUE(dir.Has("o.png"));
}

void WriteSparse(const fs::path& path, std::uint64_t size, const std::string& end = "") {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size - end.size());
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << end;
}

TEST(Thumbnail, HostileFilesEndWithAnErrorOrAPictureInBoundedTime) {
  const TempDir dir("zarne-thumb");
  enum class Ends { kInAnError, kInAPicture, kEither };
  struct Case {
    std::string name;
    std::string file;
    Ends ends;
  };
  constexpr Ends kError = Ends::kInAnError;
  constexpr Ends kPicture = Ends::kInAPicture;
  const std::string sixty_four_k(65536, '\x01');
  const std::vector<Case> cases = {
      {"cut.xb", std::string("XBIN\x1A\x50", 6), kError},
      {"no-cells.xb", std::string("XBIN\x1A", 5) + Word(0) + Word(0) + "\x10\x00", kError},
      {"cut-font.xb", std::string("XBIN\x1A", 5) + Word(80) + Word(25) + "\x10\x02" + "font?",
       kError},
      {"named.idf", "plain text", kError},
      {"empty.ans", "", kError},
      {"only-sauce.ans", Sauce(1, 1, 80, 0), kError},
      // Huge declared sizes over little data.
      {"wide.xb",
       std::string("XBIN\x1A", 5) + Word(65535) + Word(65535) + "\x10\x04" + sixty_four_k,
       kPicture},
      {"wide-raw.xb",
       std::string("XBIN\x1A", 5) + Word(65535) + Word(65535) + "\x10\x00" + sixty_four_k,
       kPicture},
      {"huge.idf",
       std::string("\x04"
                   "1.4",
                   4) +
           Word(0) + Word(0) + Word(65535) + Word(65535) + sixty_four_k,
       kPicture},
      {"runs-of-nothing.idf",
       std::string("\x04"
                   "1.4",
                   4) +
           Word(0) + Word(0) + Word(79) + Word(24) +
           [] {
             std::string runs;
             for (int i = 0; i < 20000; ++i) runs += std::string("\x01\x00\x00\x00\x41\x07", 6);
             return runs;
           }() +
           "A\x07",
       Ends::kEither},  // its runs of no cells spend more than a top reads
      {"wide.bin", sixty_four_k + Sauce(5, 255, 0, 0), kPicture},
      {"tall.tnd", "\x18TUNDRA24" + std::string("\x01\x7F\xFF\xFF\xFF\x00\x00\x00\x00X", 10),
       Ends::kEither},
      // Escape sequences in SAUCE's fields, and in the name of a file that fails.
      {"titled.ans", "art\r\n" + Sauce(1, 1, 80, 0, "\x1B]0;owned\x07\x1B[2J", "\x1B[31mfont"),
       kPicture},
      {"\x1B[2J\x1B]0;x\x07.xb", "XBIN", kError},
  };
  for (const Case& c : cases) {
    dir.Put(c.name, c.file);
    const fs::path out = dir / "out.png";
    const Ran run = Thumbnail(dir.Str(), 256, c.name, out.string());
    if (c.ends != Ends::kEither) {
      EXPECT_EQ(run.exit_code == 0, c.ends == kPicture) << c.name << ": " << run.err;
    }
    ExpectPictureOrNone(c.name, run, out, 256);
    fs::remove(out);
  }
  // Files of 1 GiB that are never read whole: zeros (sparse), the last with a SAUCE record
  // saying binary text 510 columns wide.
  for (const std::string name : {"sparse.ans", "sparse.bin", "sparse.xb", "sparse.idf"}) {
    WriteSparse(dir / name, std::uint64_t{1} << 30);
  }
  WriteSparse(dir / "sparse-sauce.bin", std::uint64_t{1} << 30, Sauce(5, 255, 0, 0));
  for (const std::string name :
       {"sparse.ans", "sparse.bin", "sparse.xb", "sparse.idf", "sparse-sauce.bin"}) {
    const fs::path out = dir / "out.png";
    ExpectPictureOrNone(name, Thumbnail(dir.Str(), 256, name, out.string()), out, 256);
    fs::remove(out);
    fs::remove(dir / name);
  }
  // What is no regular file: never waited on, never read.
  ASSERT_EQ(::mkfifo((dir / "fifo.ans").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.ans");
  for (const std::string name : {"fifo.ans", "folder.ans", "missing.ans", "/dev/zero"}) {
    const fs::path out = dir / "out.png";
    const Ran run = Thumbnail(dir.Str(), 256, name, out.string());
    EXPECT_EQ(run.exit_code, 2) << name << ": " << run.err;
    ExpectPictureOrNone(name, run, out, 256);
  }
}

// A picture that can't be written whole (the file size limit, its signal ignored) is not
// left half written.
TEST(Thumbnail, APictureThatCannotBeWrittenWholeIsRemoved) {
  const TempDir dir("zarne-thumb");
  dir.Put("piece.ans", AnsiRows(30, false));
  const Ran run = Shell(
      dir.Str(), "prlimit --fsize=100 " + Command({"--thumbnail", "256", "piece.ans", "out.png"}),
      "trap '' XFSZ;");
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_NE(run.err.find("out.png"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Has("out.png"));
  const Ran nowhere = Thumbnail(dir.Str(), 256, "piece.ans", "no-such-dir/out.png");
  EXPECT_EQ(nowhere.exit_code, 2);
  EXPECT_NE(nowhere.err.find("no-such-dir/out.png"), std::string::npos) << nowhere.err;
}

// The thumbnailer's Exec line (its file's in dist/desktop/), its %s, %i and %o filled in as
// a file manager fills them.
std::string ExecLine(int size, const std::string& in, const std::string& out) {
  std::string exec = "zarneview --thumbnail %s %i %o";
  std::ifstream file(fs::path(ZARNE_SOURCE_DIR) / "dist" / "desktop" / "zarneview.thumbnailer.in");
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  }
  std::istringstream words(exec);
  std::string command;
  for (std::string word; words >> word;) {
    if (word == "zarneview") {
      word = ZARNE_BINARY;
    } else if (word == "%s") {
      word = std::to_string(size);
    } else if (word == "%i") {
      word = in;
    } else if (word == "%o") {
      word = out;
    } else if (word == "%u") {
      word = "file://" + in;
    }
    command += (command.empty() ? "" : " ") + ShellQuote(word);
  }
  return command;
}

// No temporary directory to be had: TMPDIR and XDG_RUNTIME_DIR name places that can't be
// made (root writes through permissions, but not below /dev/null).
const std::string kNoTemporaryPlace =
    "env TMPDIR=/dev/null/tmp XDG_RUNTIME_DIR=/dev/null/run HOME=/dev/null/home";

std::vector<std::string> Sources(const TempDir& inputs) {
  std::vector<std::string> sources;
  for (const FormatCase& c : FormatCases()) {
    inputs.Put(c.name, c.file);
    sources.push_back(inputs.File(c.name));
  }
  inputs.Put("cut.xb", std::string("XBIN\x1A\x50", 6));
  sources.push_back(inputs.File("cut.xb"));
  for (const fs::path& file : CorpusFiles()) sources.push_back(file.string());
  return sources;
}

// Under strace: every file made, written, removed or renamed, and every directory made.
// The only one may be OUT.
const std::string kChangingCalls =
    " creat mkdir mkdirat unlink unlinkat rename renameat renameat2 link linkat symlink"
    " symlinkat truncate chmod fchmodat chown fchownat utimensat mknod mknodat ";

TEST(Thumbnail, WritesNoFileButOut) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is missing or can't trace here";
  }
  const TempDir inputs("zarne-thumb-in");
  const TempDir outputs("zarne-thumb-out");
  const std::vector<std::string> sources = Sources(inputs);
  // Binary text, iCE Draw (read at both ends), ANSI through the console, a file that fails.
  for (const std::string& in : {sources[0], sources[5], sources[9], sources[11]}) {
    const std::string out = outputs.File("thumb.png");
    const std::string log = outputs.File("trace.log");
    // The leak checker can't run under a tracer.
    const Ran run = Shell(
        "/", "strace -f -qq -e trace=%file -o " + ShellQuote(log) + " " + ExecLine(256, in, out),
        kNoTemporaryPlace + " ASAN_OPTIONS=detect_leaks=0");
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 2) << in << ": " << run.err;
    std::ifstream trace(log);
    bool out_made = false;  // the trace is read right: OUT's own open is in it
    for (std::string line; std::getline(trace, line);) {
      out_made = out_made || (line.find("\"" + out + "\"") != std::string::npos &&
                              line.find("O_CREAT") != std::string::npos);
      // "PID name(arguments) = result"
      const std::size_t name_at = line.find(' ') + 1;
      const std::string call = line.substr(name_at, line.find('(') - name_at);
      const bool writes = call.starts_with("open") && (line.find("O_WRONLY") != std::string::npos ||
                                                       line.find("O_RDWR") != std::string::npos ||
                                                       line.find("O_CREAT") != std::string::npos);
      const bool changes = kChangingCalls.find(" " + call + " ") != std::string::npos;
      if ((writes || changes) && line.find("\"" + out + "\"") == std::string::npos) {
        ADD_FAILURE() << in << ": " << line;
      }
      EXPECT_EQ(line.find("zarneview-"), std::string::npos) << in << ": " << line;
    }
    EXPECT_EQ(out_made, run.exit_code == 0) << in;
    fs::remove(log);
    outputs.Fresh();
  }
}

}  // namespace
