#include "hosts/headless/headless_host.hpp"

#include <cstdio>
#include <optional>
#include <utility>

#include "hosts/headless/key_script.hpp"
#include "hosts/headless/png_snapshot.hpp"
#include "hosts/headless/screen_dump.hpp"
#include "hosts/headless/scripted_host.hpp"
#include "hosts/headless/whole_piece.hpp"
#include "picture/text_look.hpp"
#include "platform/escaped_text.hpp"

namespace headless {
namespace {

// The PNGs of a session: one for each snap, numbered, and the final one.
class PngPictures {
 public:
  PngPictures(std::string final_path, picture::VgaFont font, picture::BlinkChoice blink, bool whole,
              bool sauce_aspect)
      : final_path_(std::move(final_path)),
        font_(std::move(font)),
        blink_(blink),
        whole_(whole),
        sauce_aspect_(sauce_aspect) {
    options_.blink_visible = true;
  }

  // The user named the final picture's path; the numbered snaps are the host's names.
  // `shown`: the cells as the host shows them.
  bool Snap(const platform::Pc& pc, const platform::ScreenBuffer& shown) {
    return Write(pc, shown, NumberedPngName(final_path_, ++snaps_), WritePngBeside);
  }
  bool Final(const platform::Pc& pc, const platform::ScreenBuffer& shown) {
    return Write(pc, shown, final_path_, WritePng);
  }
  const std::string& Error() const { return error_; }

 private:
  using Writer = std::string (*)(const std::string&, const picture::ColourNumberImage&);
  bool Write(const platform::Pc& pc, const platform::ScreenBuffer& shown, const std::string& path,
             Writer write) {
    const platform::Vga& vga = pc.Video();
    options_.blink = picture::ShownBlinkMode(blink_, vga);
    if (whole_ && pc.Piece() != nullptr) {
      // A piece whose cells are known is drawn whole, however wide.
      const platform::Pc::WholePiece& piece = *pc.Piece();
      picture::RasteriseLookCells(piece.cells, piece.width, vga, font_, options_, image_);
    } else if (whole_) {
      const std::vector<std::uint8_t> cells = WholePieceCells(pc, options_.blink);
      if (picture::HasOwnLook(vga)) {
        picture::RasteriseLookCells(cells, platform::kColumns, vga, font_, options_, image_);
      } else {
        picture::RasteriseCellRows(cells, vga, font_, options_, image_);
      }
    } else if (picture::HasOwnLook(vga)) {
      picture::RasteriseLookCells(shown.Bytes(), platform::kColumns, vga, font_, options_, image_);
    } else {
      picture::RasteriseScreen(shown, vga, font_, options_, image_);
    }
    if (sauce_aspect_ && vga.LegacyAspect()) {
      picture::StretchRows(image_, picture::LegacyAspectHeight(image_.width, image_.height));
    }
    error_ = write(path, image_);
    return error_.empty();
  }

  std::string final_path_;
  picture::VgaFont font_;
  picture::BlinkChoice blink_;
  bool whole_ = false;
  bool sauce_aspect_ = false;
  picture::RasterOptions options_;
  picture::ColourNumberImage image_;
  int snaps_ = 0;
  std::string error_;
};

// One session on a new machine whose files live in `directory`; the exit code, the
// message for standard error and the end time. The dumps go to `sink`, and to `pictures`
// as PNGs when given.
SessionResult RunOnMachine(KeyScript script, const std::string& directory,
                           const ScriptedHost::DumpSink& sink,
                           const std::function<std::string()>& sink_error, PngPictures* pictures,
                           const TimedProgramFn& program,
                           std::uint64_t typing_gap_micros = kTypingGapMicros) {
  SessionResult result;
  const platform::Pc* machine = nullptr;
  const ScriptedHost* shown_by = nullptr;
  bool program_ended = false;
  const auto dump_and_picture = [&](std::string_view text) {
    if (!sink(text)) return false;
    if (pictures == nullptr || machine == nullptr) return true;
    const platform::ScreenBuffer& shown = shown_by->ShownCells();
    return program_ended ? pictures->Final(*machine, shown) : pictures->Snap(*machine, shown);
  };
  ScriptedHost host(std::move(script), dump_and_picture, typing_gap_micros);
  shown_by = &host;
  platform::Pc pc(host, directory);
  machine = &pc;
  result.exit_code = platform::RunProgram(pc, [&] { program(pc, host); });
  program_ended = true;
  if (!host.WriteFinalDump()) {
    result.exit_code = kExitBadInput;
    result.error = pictures != nullptr && !pictures->Error().empty()
                       ? "zarneview: " + pictures->Error()
                       : sink_error();
  } else if (!host.ScriptError().empty()) {
    result.error = "zarneview: " + host.ScriptError();
  } else if (host.ScriptEnded()) {
    result.error = "key script ended";
  }
  result.end_ms = host.NowMicros() / 1000;
  return result;
}

// A message on standard error; the names it quotes (a key file's token, a path) are
// escaped, so no control code in them reaches the terminal.
void PrintError(const std::string& message) {
  std::fprintf(stderr, "%s\n", platform::EscapedText(message).c_str());
}

}  // namespace

int Run(const Options& options, const platform::ProgramFn& program) {
  // A bad script is reported before the dump file is touched: it is read through once
  // here, then again as the session uses it.
  const std::string script_error = CheckKeyScript(options.keys.value_or(""));
  if (!script_error.empty()) {
    PrintError("zarneview: " + script_error);
    return kExitBadInput;
  }
  std::optional<PngPictures> pictures;
  if (options.png_file) {
    if (!PngWritingAvailable()) {
      std::fputs("zarneview: --png needs libdeflate, which this build lacks\n", stderr);
      return kExitBadInput;
    }
    try {
      pictures.emplace(*options.png_file, picture::VgaFont::Load(options.font_path), options.blink,
                       options.whole, options.sauce_aspect);
    } catch (const picture::FontError& error) {
      PrintError(std::string("zarneview: ") + error.what());
      return kExitBadInput;
    }
  }
  // With a PNG and no dump file the dumps are left out, so standard output stays quiet.
  const bool dumps_wanted = options.dump_file.has_value() || !options.png_file;
  DumpFile dump(options.dump_file.value_or(""));
  if (dumps_wanted && !dump.Open()) {
    PrintError("zarneview: " + dump.Error());
    return kExitBadInput;
  }
  const SessionResult result = RunOnMachine(
      KeyScript(options.keys.value_or("")), ".",
      [&dump, dumps_wanted](std::string_view text) { return !dumps_wanted || dump.Append(text); },
      [&dump] { return "zarneview: " + dump.Error(); }, pictures ? &*pictures : nullptr,
      [&program](platform::Pc& pc, platform::Clock&) { program(pc); });
  if (!result.error.empty()) PrintError(result.error);
  return result.exit_code;
}

SessionResult RunSession(std::string_view key_script, const std::string& directory,
                         const platform::ProgramFn& program, std::uint64_t typing_gap_micros) {
  return RunTimedSession(
      key_script, directory, [&program](platform::Pc& pc, platform::Clock&) { program(pc); },
      typing_gap_micros);
}

SessionResult RunTimedSession(std::string_view key_script, const std::string& directory,
                              const TimedProgramFn& program, std::uint64_t typing_gap_micros) {
  static_assert(kTypingGapMicros == 100'000, "RunSession's default gap is the host's");
  std::string script_error = CheckKeyScript(key_script);
  if (!script_error.empty()) {
    SessionResult failed;
    failed.exit_code = kExitBadInput;
    failed.error = std::move(script_error);
    return failed;
  }
  std::string dumps;
  SessionResult result = RunOnMachine(
      KeyScript(std::string(key_script)), directory,
      [&dumps](std::string_view text) {
        dumps += text;
        return true;
      },
      [] { return std::string(); }, nullptr, program, typing_gap_micros);
  result.dumps = std::move(dumps);
  return result;
}

}  // namespace headless
