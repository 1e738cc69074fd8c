#include "hosts/common/command_line.hpp"

#include <utility>

namespace host_common {
namespace {

std::optional<picture::BlinkMode> ParseBlinkMode(std::string_view value) {
  if (value == "blink") return picture::BlinkMode::kBlink;
  if (value == "steady") return picture::BlinkMode::kSteady;
  if (value == "bright") return picture::BlinkMode::kBright;
  return std::nullopt;
}

}  // namespace

bool OptionReader::Is(std::string_view name) const {
  const std::string& arg = Arg();
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                         arg[name.size()] == '=');
}

std::optional<std::string> OptionReader::Value(std::string_view name) {
  const std::string& arg = Arg();
  if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
  if (index_ + 1 >= args_.size()) {
    Fail("option " + std::string(name) + " needs a value");
    return std::nullopt;
  }
  return args_[++index_];
}

std::vector<std::string> OptionReader::TakeOperands() {
  std::vector<std::string> operands;
  while (index_ + 1 < args_.size() && args_[index_ + 1].rfind("--", 0) != 0) {
    operands.push_back(args_[++index_]);
  }
  return operands;
}

void OptionReader::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

bool TakePictureOption(OptionReader& reader, PictureOptions& options) {
  if (reader.Is("--font")) {
    if (const auto value = reader.Value("--font")) options.font_path = *value;
    return true;
  }
  if (reader.Is("--blink")) {
    if (const auto value = reader.Value("--blink")) {
      if (const auto mode = ParseBlinkMode(*value)) {
        options.blink = *mode;
      } else {
        reader.Fail("unknown blink mode '" + *value + "' (blink, steady or bright)");
      }
    }
    return true;
  }
  return false;
}

std::string PictureUsage() {
  return "  --blink MODE      attribute bit 7 blinks (blink, the default; a PNG shows the\n"
         "                    visible phase), is ignored (steady) or selects the bright\n"
         "                    backgrounds 8-15 (bright: for iCE colour art, which shows\n"
         "                    blinking where its artist meant bright backgrounds); without\n"
         "                    it, a piece whose SAUCE says iCE colours gets bright ones\n"
         "  --font PATH       pictures: the 8x16 PSF1 console font (plain or .gz), default\n"
         "                    " +
         std::string(picture::VgaFont::kDefaultPath) + "\n";
}

}  // namespace host_common
