// zarneview itself on a pseudo-terminal that answers the probe as a kitty terminal: the
// graphics commands of `zarneview --show` go through the strict kitty model, and the image
// it ends up with is compared with the headless host's --png of the same file, pixel for
// pixel. The pieces are in a look of their own (a font and palette, 8-pixel letters), so
// the image is of their picture's size.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/hosts/pixels/kitty_model.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/pty_child.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/temp_dir.hpp"

namespace pixels_test {
namespace {

using namespace std::chrono_literals;

// The probe's answers of a kitty terminal with cells of 10x20 pixels: 80x25 cells hold the
// 720x400 picture at scale 1, with the last line free.
const std::string kKittyReplies = "\x1b_Gi=31313;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c";

// The kitty model fed with the graphics commands in `output` from `start` on (the probe's
// query comes before; the rest of what the host writes, its text and modes, is no
// business of the model).
class KittyCommands {
 public:
  explicit KittyCommands(std::size_t start) : fed_(start) {}
  void FeedFrom(const std::string& output) {
    for (;;) {
      const std::size_t start = output.find("\x1b_G", fed_);
      if (start == std::string::npos) return;
      const std::size_t end = output.find("\x1b\\", start);
      if (end == std::string::npos) return;
      model_.Feed(std::string_view(output).substr(start, end + 2 - start));
      fed_ = end + 2;
    }
  }
  const KittyModel& Model() const { return model_; }

 private:
  KittyModel model_;
  std::size_t fed_;
};

bool Equals(const KittyImage& image, const test_support::PngPicture& want) {
  return image.width == want.width && image.height == want.height && image.rgb == want.rgb;
}

TEST(ZarneviewOnKitty, APieceInItsOwnLookArrivesAsThePngHasIt) {
  for (const test_support::LookPiece& piece : test_support::LookPieces()) {
    SCOPED_TRACE(piece.file);
    const test_support::TempDir dir("zarne-kitty");
    std::filesystem::copy_file(std::string(ZARNE_LOOK_PIECES) + "/" + piece.file,
                               dir.File(piece.file));
    const test_support::Outcome png = test_support::RunBinary(
        {"--headless", "--show", piece.file, "--png", "want.png"}, dir.Str());
    ASSERT_EQ(png.exit_code, 0) << png.err;
    const test_support::PngPicture want = test_support::ReadPngPicture(dir.File("want.png"));
    ASSERT_EQ(want.width, piece.width);
    ASSERT_EQ(want.height, piece.height);

    test_support::PtyChild child({ZARNE_BINARY, "--show", dir.File(piece.file)});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("\x1b[c")) << "the probe's query";
    child.Send(kKittyReplies);
    // The picture, once the cursor is in its hidden phase (the PNG has no cursor).
    KittyCommands commands(child.Output().size());
    const bool shown = child.ReadUntil(
        [&](const std::string& output) {
          commands.FeedFrom(output);
          const auto& images = commands.Model().Images();
          return images.size() == 1 && Equals(images.begin()->second, want);
        },
        10s);
    const auto& images = commands.Model().Images();
    EXPECT_TRUE(shown) << (images.empty()
                               ? std::string("no image")
                               : "an image of " + std::to_string(images.begin()->second.width) +
                                     "x" + std::to_string(images.begin()->second.height))
                       << "; " << child.Errors();
    child.Send(" ");
    EXPECT_NE(child.WaitStatus(5000ms, true), -1);
  }
}

}  // namespace
}  // namespace pixels_test
