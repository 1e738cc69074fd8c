#pragma once
// What the web host asks of its page (page/zarne-page.js): to show a picture on the
// canvas, to wait for the next key event or a time, to hand a snap to whoever watches the
// page. The page's keys arrive the other way, into a PageKeys inbox.

#include <cstdint>
#include <deque>

#include "hosts/web/key_map.hpp"
#include "picture/text_rasteriser.hpp"

namespace web {

// Puts the picture on the page's canvas (720x400, one canvas pixel a VGA pixel): its pixel
// rows from `first_row` up to `end_row`; the canvas keeps the others.
void ShowPicture(const picture::RgbImage& image, int first_row, int end_row);
// Gives the page back to the browser until a key event arrives or `timeout_ms` passed
// (negative: no time limit). The program's stack is put aside meanwhile.
void WaitForPageInput(double timeout_ms);
// The canvas as it stands is a snap of the key script: the page keeps its pixels.
void PostSnap();
// The key script is used up.
void PostScriptEnd();

// The key events of the page, in order, until the host takes them. The page calls Note
// while the program is put aside in a wait, and wakes the wait.
class PageKeys {
 public:
  static constexpr std::size_t kMaxWaiting = 4096;
  static PageKeys& Inbox();

  void Note(const KeyAction& action);
  bool Take(KeyAction& action);
  void Clear() { actions_.clear(); }

 private:
  std::deque<KeyAction> actions_;
};

}  // namespace web
