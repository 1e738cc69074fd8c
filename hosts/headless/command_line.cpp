#include "hosts/headless/command_line.hpp"

#include <cstdio>

#include "hosts/headless/headless_host.hpp"
#include "hosts/headless/scripted_host.hpp"

namespace headless {
namespace {

class HeadlessChoice final : public host_common::HostChoice {
 public:
  std::string_view Flag() const override { return "--headless"; }

  bool TakeOption(host_common::OptionReader& reader) override {
    if (reader.Arg() == "--headless") {
      chosen_ = true;
    } else if (reader.Is("--keys")) {
      options_.keys = reader.Value("--keys");
    } else if (reader.Is("--dump")) {
      options_.dump_file = reader.Value("--dump");
    } else if (reader.Is("--png")) {
      options_.png_file = reader.Value("--png");
    } else if (reader.Arg() == "--whole") {
      options_.whole = true;
    } else if (reader.Is("--aspect")) {
      if (const auto value = reader.Value("--aspect")) {
        if (*value == "sauce" || *value == "square") {
          options_.sauce_aspect = *value == "sauce";
          aspect_given_ = true;
        } else {
          reader.Fail("unknown aspect '" + *value + "' (square or sauce)");
        }
      }
    } else {
      return false;
    }
    return true;
  }

  bool Chosen() const override { return chosen_; }

  std::string Misuse() const override {
    if (options_.keys || options_.dump_file) {
      return "--keys and --dump belong to the headless host: add --headless";
    }
    if (options_.png_file) return "--png belongs to the headless host: add --headless";
    if (options_.whole) return "--whole belongs to the headless host's --png: add --headless";
    if (aspect_given_) return "--aspect belongs to the headless host's --png: add --headless";
    return {};
  }

  std::string Usage() const override {
    return "  --headless        run without a terminal, on a virtual clock\n"
           "  --keys SCRIPT     headless: the keys to type (tokens, or @FILE)\n"
           "  --dump FILE       headless: append screen dumps to FILE (else standard output)\n"
           "  --png FILE        headless: write the final screen to FILE as a PNG, as a VGA\n"
           "                    shows it; each snap writes the next numbered PNG beside it\n"
           "                    (for out/shot.png: out/shot-001.png, out/shot-002.png, ...);\n"
           "                    with --png and no --dump, no dumps are written\n"
           "  --whole           headless: each PNG shows the whole piece, from its first row\n"
           "                    (kept above the screen) to its last written row, as one\n"
           "                    tall picture: --headless --show FILE --png OUT --whole\n"
           "                    renders an art file\n"
           "  --aspect SHAPE    headless: the PNGs' pixels are square (square, the default),\n"
           "                    or stretched to the 4:3 picture of a CRT where the piece's\n"
           "                    SAUCE asks for it (sauce)\n";
  }

  int Run(const host_common::RunRequest& request, const platform::ProgramFn& program) override {
    if (options_.whole && !options_.png_file) {
      std::fputs("zarneview: --whole needs --png\n", stderr);
      return kExitBadInput;
    }
    Options options = options_;
    options.blink = request.picture.blink;
    options.font_path = request.picture.font_path;
    return headless::Run(options, program);
  }

 private:
  bool chosen_ = false;
  bool aspect_given_ = false;
  Options options_;
};

}  // namespace

std::unique_ptr<host_common::HostChoice> MakeHostChoice() {
  return std::make_unique<HeadlessChoice>();
}

}  // namespace headless
