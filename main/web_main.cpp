// zarneview in a web page: the functions the page (hosts/web/page/zarne-page.js) calls. The
// page unpacks the pack into a directory of the in-memory file system, makes it the current
// directory and runs the viewer there; the run returns when the program ends, its waits
// having given the page back to the browser meanwhile.

#include <emscripten.h>

#include <string>

#include "hosts/web/key_map.hpp"
#include "hosts/web/page_bridge.hpp"
#include "hosts/web/web_host.hpp"
#include "viewer/program.hpp"

namespace {

// The font, unpacked at build time and embedded in the program's files.
constexpr const char* kFontPath = "/font/default8x16.psf";

std::string& EndMessage() {
  static std::string message;
  return message;
}

}  // namespace

extern "C" {

// Runs the viewer in the current directory, typing `key_script` (the headless host's
// tokens) as it starts; returns the exit code.
EMSCRIPTEN_KEEPALIVE int zarne_web_run(const char* key_script) {
  web::Options options;
  options.font_path = kFontPath;
  options.key_script = key_script == nullptr ? "" : key_script;
  const host_common::ScreenRunResult result = web::Run(
      options, [](platform::Pc& pc) { viewer::ProgramMain(pc, {}); });
  EndMessage() = result.message;
  return result.exit_code;
}

// The program's last message after a stop or a run-time error ("" otherwise).
EMSCRIPTEN_KEEPALIVE const char* zarne_web_end_message() { return EndMessage().c_str(); }

// One keydown event of the page; 1 when it is the program's key (the page then keeps it
// from the browser), 0 when the browser may have it.
EMSCRIPTEN_KEEPALIVE int zarne_web_key(const char* key, const char* code, int alt, int ctrl) {
  const web::KeyAction action =
      web::MapDomKey({key == nullptr ? "" : key, code == nullptr ? "" : code, alt != 0, ctrl != 0});
  if (action.kind == web::KeyAction::Kind::kNone) return 0;
  web::PageKeys::Inbox().Note(action);
  return 1;
}

}  // extern "C"
