// Sixel bodies scaled by rewriting: what each command becomes. What a scaled body draws is
// checked against the protocol model in sixel_encoder_test (frames and bands encoded small
// and scaled, at scale 2, on cells whose rows begin on a picture row and cells whose rows
// do not).

#include "hosts/pixels/sixel_scaling.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(SixelScaling, EachCommandAsItBecomes) {
  struct Case {
    const char* body;
    pixels::Scaling scaling;
    const char* scaled;
  };
  const Case cases[] = {
      // Wider: repeats and widths multiplied; plain sixels become a repeat once that is
      // shorter; colour numbers and counts are no sixels, however they read.
      {"q\"1;1;720;6#0;2;0;0;0#0!720~", {1, 2}, "q\"1;1;1440;6#0;2;0;0;0#0!1440~"},
      {"q\"1;1;4;6#1?oo~$#2N",
       {1, 2},
       "q\"1;1;8;6#1?"
       "?!4o~~$#2NN"},  // "?" "?": no trigraph
      {"q\"1;1;1;6#12;2;100;50;0#12o", {1, 3}, "q\"1;1;3;6#12;2;100;50;0#12ooo"},
      // Taller: each row twice, the first with pixels 0-2 and the second with 3-5, each
      // doubled; the colour defined once, and selected again only where another was.
      {"q\"1;1;2;6#0;2;0;0;0#0~F", {2, 1}, "q\"1;1;2;12#0;2;0;0;0#0~~-~?"},
      // A last row of two pixels needs one row of four.
      {"q\"1;1;1;8#0;2;0;0;0#0~-#0@", {2, 1}, "q\"1;1;1;16#0;2;0;0;0#0~-~-B"},
      {"q\"1;1;3;6#0;2;0;0;0#1;2;0;0;0#0!3N$#1??@",
       {2, 2},
       "q\"1;1;6;12#0;2;0;0;0#1;2;0;0;0#0!6~$#1!4?BB-#0!6B$#1!6?"},
      // A row that draws in the colour the row before it ended in: each copy selects it.
      {"q\"1;1;1;12#0;2;0;0;0#1;2;0;0;0#0~$#1@-N$#0@",
       {2, 1},
       "q\"1;1;1;24#0;2;0;0;0#1;2;0;0;0#0~$#1B-#0~$#1?-~$#0B-#1B$#0?"},
      // Scaling by 1 leaves the body alone.
      {"q\"1;1;5;5#0~~", {1, 1}, "q\"1;1;5;5#0~~"},
  };
  for (const Case& c : cases) {
    std::string out = "before";
    pixels::AppendScaledSixels(out, c.body, c.scaling);
    EXPECT_EQ(out, std::string("before") + c.scaled)
        << c.body << " by " << c.scaling.rows << "x" << c.scaling.columns;
  }
}

TEST(SixelScaling, RefusesWhatIsNoSixelBody) {
  const char* bodies[] = {"#0~",        "q~", "q\"1;1", "q\"1;1;2;6#0!12", "q\"1;1;2;6#0!12-",
                          "q\"1;1;1;6%"};
  for (const char* body : bodies) {
    std::string out;
    EXPECT_THROW(pixels::AppendScaledSixels(out, body, {2, 2}), std::invalid_argument) << body;
  }
  std::string out;
  EXPECT_THROW(pixels::AppendScaledSixels(out, "q\"1;1;1;6~", {0, 1}), std::invalid_argument);
}

}  // namespace
