#include "bench/minimal_console.hpp"

#include <algorithm>
#include <cstring>

namespace bench {
namespace {

constexpr int kColumns = platform::kColumns;
constexpr int kRows = platform::kRows;

}  // namespace

MinimalConsole::MinimalConsole() { Clear(0, platform::kCells, 0x07); }

void MinimalConsole::Clear(int from_cell, int to_cell, std::uint8_t attribute) {
  for (int cell = from_cell; cell < to_cell; ++cell) {
    cells_[static_cast<std::size_t>(2 * cell)] = ' ';
    cells_[static_cast<std::size_t>(2 * cell + 1)] = attribute;
  }
}

void MinimalConsole::Write(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (byte == 26) return;
    if (byte == 9) {
      const int spaces = 8 - column_ % 8;
      for (int i = 0; i < spaces; ++i) Byte(' ');
      continue;
    }
    Byte(byte);
  }
}

void MinimalConsole::Byte(std::uint8_t byte) {
  if (byte == 13) {
    column_ = 0;
  } else if (byte == 8) {
    --column_;
  } else if (byte >= 0x20 && byte != 127) {
    ++column_;
  }
  switch (state_) {
    case State::kText:
      if (byte == 27) {
        state_ = State::kEscape;
      } else {
        Text(byte);
      }
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kParameters;
        count_ = 0;
        parameters_[0] = 0;
      } else if (byte != 27) {
        state_ = State::kText;
        Text(byte);
      }
      break;
    case State::kParameters:
      if (byte >= '0' && byte <= '9') {
        parameters_[count_] = static_cast<std::uint8_t>(parameters_[count_] * 10 + (byte - '0'));
      } else if (byte == ';') {
        parameters_[++count_] = 0;
      } else if (byte == '"' || byte == '\'') {
        quote_ = byte;
        state_ = State::kQuoted;
      } else if (byte == 27) {
        state_ = State::kEscape;
      } else if (byte != '=' && byte != '?') {
        state_ = State::kText;
        Command(byte);
      }
      break;
    case State::kQuoted:
      if (byte == 27) {
        state_ = State::kEscape;
      } else if (byte == quote_) {
        --count_;
        state_ = State::kParameters;
      } else {
        parameters_[count_] = byte;
        parameters_[++count_] = 0;
      }
      break;
  }
}

void MinimalConsole::Text(std::uint8_t byte) {
  switch (byte) {
    case 13:
      x_ = 0;
      break;
    case 10:
      LineFeed();
      break;
    case 8:
      if (x_ > 0) --x_;
      break;
    case 7:
      break;
    default:
      Draw(byte);
  }
}

void MinimalConsole::Draw(std::uint8_t byte) {
  const std::size_t cell = static_cast<std::size_t>(y_ * kColumns + x_);
  cells_[2 * cell] = byte;
  cells_[2 * cell + 1] = attribute_;
  if (x_ < kColumns - 1) {
    ++x_;
  } else if (wrap_) {
    x_ = 0;
    LineFeed();
  }
}

void MinimalConsole::LineFeed() {
  if (y_ < kRows - 1) {
    ++y_;
    return;
  }
  std::memmove(cells_.data(), cells_.data() + 2 * kColumns, 2 * kColumns * (kRows - 1));
  Clear(kColumns * (kRows - 1), platform::kCells, attribute_);
}

void MinimalConsole::Command(std::uint8_t byte) {
  const int first = parameters_[0];
  const int count = std::max(first, 1);
  switch (byte) {
    case 'm':
      for (int i = 0; i <= count_; ++i) {
        const int value = parameters_[static_cast<std::size_t>(i)];
        static constexpr std::uint8_t kBios[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (value == 0) attribute_ = 0x07;
        if (value == 1) attribute_ |= 0x08;
        if (value == 4) attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | 0x01);
        if (value == 5) attribute_ |= 0x80;
        if (value == 7) attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | 0x70);
        if (value == 8) attribute_ &= 0x88;
        if (value >= 30 && value <= 37) {
          attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | kBios[value - 30]);
        }
        if (value >= 40 && value <= 47) {
          attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | (kBios[value - 40] << 4));
        }
      }
      break;
    case 'H':
    case 'f':
      if (count <= kRows) {
        y_ = count - 1;
        x_ = std::min(count_ >= 1 ? std::max<int>(parameters_[1], 1) : 1, kColumns) - 1;
      }
      break;
    case 'A':
      y_ = std::max(y_ - count, 0);
      break;
    case 'B':
      y_ = std::min(y_ + count, kRows - 1);
      break;
    case 'C':
      x_ = std::min(x_ + count, kColumns - 1);
      break;
    case 'D':
      x_ = std::max(x_ - count, 0);
      break;
    case 's':
      saved_x_ = x_;
      saved_y_ = y_;
      break;
    case 'u':
      x_ = saved_x_;
      y_ = saved_y_;
      break;
    case 'J':
      Clear(0, platform::kCells, attribute_);
      x_ = y_ = 0;
      break;
    case 'K':
      Clear(y_ * kColumns + x_, (y_ + 1) * kColumns, attribute_);
      break;
    case 'h':
    case 'l':
      if (first < 7 || (first >= 13 && first <= 19)) {
        if (first == 2 || first == 3) {
          Clear(0, platform::kCells, 0x07);
          x_ = y_ = 0;
        }
      } else if (first == 7) {
        wrap_ = byte == 'h';
      }
      break;
    case 'n':
    case 'p':
    case 'q':
    case 'R':
      break;
    default:
      switch (byte) {
        case 13:
        case 10:
        case 8:
        case 7:
          Text(byte);
          break;
        default:
          Draw(byte);
      }
  }
}

}  // namespace bench
