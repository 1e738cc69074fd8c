// Writes a pack for the scripts: `bench_make_pack DIR [scrolling|empty]` puts generated
// art files (and the demo pack's), an encrypted database and an encrypted news text into
// DIR; "empty" gives an empty news text.

#include <cstdio>
#include <exception>
#include <string_view>

#include "bench/bench_support.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_make_pack DIR [scrolling|empty]\n");
    return 2;
  }
  const std::string_view news = argc == 3 ? argv[2] : "scrolling";
  if (news != "scrolling" && news != "empty") {
    std::fprintf(stderr, "bench_make_pack: news is 'scrolling' or 'empty'\n");
    return 2;
  }
  try {
    bench::PackOptions options;
    if (news == "scrolling") options.news = bench::LongNews();
    bench::WritePack(argv[1], options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_make_pack: %s\n", error.what());
    return 1;
  }
  return 0;
}
