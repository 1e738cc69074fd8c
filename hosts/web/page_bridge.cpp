#include "hosts/web/page_bridge.hpp"

#include <emscripten.h>

namespace web {
namespace {

// The page's side: Module.zarnePage is set up by zarne-page.js before the program runs.
EM_JS(void, ZarneShowPicture,
      (const std::uint8_t* rgb, int width, int height, int first_row, int end_row), {
        Module.zarnePage.showPicture(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height,
                                     first_row, end_row);
      });

EM_ASYNC_JS(void, ZarneWaitForInput, (double timeout_ms),
            { await Module.zarnePage.waitForInput(timeout_ms); });

EM_JS(void, ZarnePostSnap, (), { Module.zarnePage.postSnap(); });

EM_JS(void, ZarnePostScriptEnd, (), { Module.zarnePage.postScriptEnd(); });

}  // namespace

void ShowPicture(const picture::RgbImage& image, int first_row, int end_row) {
  ZarneShowPicture(image.pixels.data(), image.width, image.height, first_row, end_row);
}

void WaitForPageInput(double timeout_ms) { ZarneWaitForInput(timeout_ms); }

void PostSnap() { ZarnePostSnap(); }

void PostScriptEnd() { ZarnePostScriptEnd(); }

PageKeys& PageKeys::Inbox() {
  static PageKeys inbox;
  return inbox;
}

void PageKeys::Note(const KeyAction& action) {
  if (actions_.size() < kMaxWaiting) actions_.push_back(action);
}

bool PageKeys::Take(KeyAction& action) {
  if (actions_.empty()) return false;
  action = actions_.front();
  actions_.pop_front();
  return true;
}

}  // namespace web
