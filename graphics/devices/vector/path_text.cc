#include "path_text.h"

#include <cmath>

int64_t hundredths(double v) { return std::llround(v * 100.0); }

void PathText::command(char c) {
  if (last_ == c)
    return;
  out_ += c;
  last_ = c;
  after_number_ = false;
}

void PathText::number(int64_t v) {
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const uint64_t whole = magnitude / 100, part = magnitude % 100;
  const bool starts_with_point = whole == 0 && part != 0;
  // The whole number's text made in a buffer, its digits from the end back,
  // and appended at once.
  char text[32];
  char* const end = text + sizeof text;
  char* at = end;
  if (part != 0) {
    if (part % 10 != 0)
      *--at = static_cast<char>('0' + part % 10);
    *--at = static_cast<char>('0' + part / 10);
    *--at = '.';
  }
  if (!starts_with_point) {
    uint64_t w = whole;
    do {
      *--at = static_cast<char>('0' + w % 10);
      w /= 10;
    } while (w != 0);
  }
  if (v < 0)
    *--at = '-';
  if (after_number_ && v >= 0 && !(starts_with_point && had_point_))
    *--at = ' ';
  out_.append(at, end);
  after_number_ = true;
  had_point_ = part != 0;
}

void PathText::move_to(int64_t x, int64_t y) {
  if (begun_) {
    // Relative to the point reached; after it, pairs are relative lines.
    last_ = 0;
    command('m');
    number(x - x_);
    number(y - y_);
    last_ = 'l';
  } else {
    command('M');
    number(x);
    number(y);
    // Pairs after an absolute move are absolute lines: name the relative one.
    last_ = 'M';
  }
  begun_ = true;
  x_ = start_x_ = x;
  y_ = start_y_ = y;
}

void PathText::line_to(int64_t x, int64_t y) {
  const int64_t dx = x - x_, dy = y - y_;
  if (dy == 0 && dx != 0) {
    command('h');
    number(dx);
  } else if (dx == 0 && dy != 0) {
    command('v');
    number(dy);
  } else {
    command('l');
    number(dx);
    number(dy);
  }
  x_ = x;
  y_ = y;
}

void PathText::close() {
  last_ = 0;
  command('z');
  last_ = 0;
  x_ = start_x_;
  y_ = start_y_;
}

void PathText::after_closed(int64_t x, int64_t y) {
  begun_ = true;
  last_ = 0;
  after_number_ = false;
  x_ = start_x_ = x;
  y_ = start_y_ = y;
}
