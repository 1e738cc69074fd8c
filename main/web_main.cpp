// zarneview in a web page: the functions the page (hosts/web/page/zarne-page.js) calls. The
// page unpacks the pack into a directory of the in-memory file system and runs the viewer
// on it as on a pack directory: the pack only read, the program's own files in a private
// layer (in the in-memory /tmp), and for art as found a pack made on the fly there; or it
// shows one file of the pack as --show does, in the piece's own look. The run returns when
// the program (or the show) ends, its waits having given the page back to the browser
// meanwhile.

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/web/key_map.hpp"
#include "hosts/web/page_bridge.hpp"
#include "hosts/web/web_host.hpp"
#include "madepack/made_pack.hpp"
#include "main/piece_show.hpp"
#include "platform/directory_search.hpp"
#include "platform/pack_drive.hpp"
#include "viewer/program.hpp"

namespace {

// The font, unpacked at build time and embedded in the program's files.
constexpr const char* kFontPath = "/font/default8x16.psf";

// The drive is the current one for the run, however the run ends.
struct MountedDrive {
  explicit MountedDrive(std::shared_ptr<platform::PackDrive> drive) {
    platform::MountCurrentDrive(std::move(drive));
  }
  ~MountedDrive() { platform::MountCurrentDrive(nullptr); }
  MountedDrive(const MountedDrive&) = delete;
  MountedDrive& operator=(const MountedDrive&) = delete;
};

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string& EndMessage() {
  static std::string message;
  return message;
}

}  // namespace

extern "C" {

// Runs the viewer on the pack in `pack_directory`, typing `key_script` (the headless host's
// tokens) as it starts; returns the exit code. `listing_order`: the directory's names one a
// line, in the order of the archive they were unpacked from, which the drive lists them in
// (the in-memory file system's own order would be the page's writing order, and a sorted
// one the names' order). `pack_name` (the ZIP's name) is what the news line of a made pack
// calls it. A `show_name` that is not empty names a file of the pack to show in place of
// the viewer, as --show shows it (the show then waits for a key).
EMSCRIPTEN_KEEPALIVE int zarne_web_run(const char* pack_directory, const char* key_script,
                                       const char* listing_order, const char* pack_name,
                                       const char* show_name) {
  constexpr int kExitBadPack = 2;
  const std::string show = show_name == nullptr ? "" : show_name;
  std::shared_ptr<platform::PackDrive> drive;
  std::shared_ptr<madepack::ConversionNotes> notes;
  const platform::DriveEntry* shown = nullptr;
  try {
    drive = std::make_shared<platform::PackDrive>(pack_directory == nullptr ? "" : pack_directory);
    drive->SetListingOrder(Lines(listing_order == nullptr ? "" : listing_order));
    if (!show.empty()) {
      notes = std::make_shared<madepack::ConversionNotes>();
      shown = zarne_main::FindEntry(*drive, show);
      if (shown == nullptr || (shown->attributes & platform::attribute::kDirectory) != 0) {
        throw std::runtime_error("'" + show + "' is not a file of " +
                                 (pack_name == nullptr ? std::string("the pack") : pack_name));
      }
    } else {
      // The made pack is listed in the order just given. Files in the scene formats reach
      // the program as streams its console draws.
      notes = madepack::IsArtAsFound(*drive)
                  ? madepack::LayMadePack(*drive, pack_name == nullptr ? "" : pack_name).notes
                  : madepack::ConvertGroupFiles(*drive);
    }
  } catch (const std::runtime_error& error) {  // PackError, or no private layer
    EndMessage() = std::string("zarneview: ") + error.what() + "\n";
    return kExitBadPack;
  }
  web::Options options;
  options.font_path = kFontPath;
  options.key_script = key_script == nullptr ? "" : key_script;
  options.wait_for_key_at_end = shown != nullptr;
  host_common::ScreenRunResult result;
  {
    const MountedDrive mounted(drive);
    if (shown != nullptr) {
      const platform::DriveEntry entry = *shown;
      result = web::Run(options, [&](platform::Pc& pc) {
        zarne_main::ShowPiece(pc, drive->ReadableEntry(entry), entry.host_name, *notes);
      });
    } else {
      result = web::Run(options, [](platform::Pc& pc) { viewer::ProgramMain(pc, {}); });
    }
  }
  if (!drive->Failure().empty()) {
    result = {kExitBadPack, "zarneview: " + drive->Failure() + "\n"};
  }
  for (const std::string& note : notes->Lines()) result.message += "zarneview: " + note + "\n";
  EndMessage() = result.message;
  return result.exit_code;
}

// The program's last message after a stop or a run-time error ("" otherwise).
EMSCRIPTEN_KEEPALIVE const char* zarne_web_end_message() { return EndMessage().c_str(); }

// One keydown event of the page; 1 when it is the program's key (the page then keeps it
// from the browser), 0 when the browser may have it.
EMSCRIPTEN_KEEPALIVE int zarne_web_key(const char* key, const char* code, int alt, int ctrl,
                                       int shift) {
  const web::KeyAction action = web::MapDomKey(
      {key == nullptr ? "" : key, code == nullptr ? "" : code, alt != 0, ctrl != 0, shift != 0});
  if (action.kind == web::KeyAction::Kind::kNone) return 0;
  web::PageKeys::Inbox().Note(action);
  return 1;
}

// One notch of the mouse wheel over the canvas: up (`up` not 0) looks a few rows further
// back, down comes forward again.
EMSCRIPTEN_KEEPALIVE void zarne_web_wheel(int up) {
  web::PageKeys::Inbox().Note(
      {web::KeyAction::Kind::kLookBack,
       {},
       up != 0 ? host_common::LookBackKey::kWheelUp : host_common::LookBackKey::kWheelDown});
}

}  // extern "C"
