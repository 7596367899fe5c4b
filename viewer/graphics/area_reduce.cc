#include "area_reduce.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace {

// Below this many screen pixels read, one thread does it all: starting
// threads would cost more than they save.
constexpr double kWorkForThreads = 1 << 20;
constexpr unsigned kMostThreads = 8;

// The screen pixels along one axis that each output pixel covers, with the
// share of each; the shares of one output pixel add up to 1.
struct Taps {
  std::vector<int> first;     // per output pixel, its first screen pixel
  std::vector<int> start;     // per output pixel, where its shares begin in `share`; one more at the end
  std::vector<float> share;

  int count(int i) const { return start[i + 1] - start[i]; }
};

Taps taps_for(double from, double length, int outputs, int size) {
  Taps taps;
  taps.first.resize(outputs);
  taps.start.resize(outputs + 1);
  const double step = length / outputs;
  for (int i = 0; i < outputs; ++i) {
    const double lo = std::max(from + i * step, 0.0);
    const double hi = std::min(from + (i + 1) * step, static_cast<double>(size));
    taps.start[i] = static_cast<int>(taps.share.size());
    int p = static_cast<int>(std::floor(lo));
    taps.first[i] = p;
    if (hi <= lo)
      continue;
    const size_t mine = taps.share.size();
    for (; p < hi; ++p)
      taps.share.push_back(static_cast<float>(std::min(hi, p + 1.0) - std::max(lo, double(p))));
    // The part of the footprint beyond the screen counts for nothing.
    float total = 0;
    for (size_t k = mine; k < taps.share.size(); ++k)
      total += taps.share[k];
    for (size_t k = mine; k < taps.share.size(); ++k)
      taps.share[k] /= total;
  }
  taps.start[outputs] = static_cast<int>(taps.share.size());
  return taps;
}

struct Job {
  const Screen& screen;
  float colour[16][3];
  Taps across;
  Taps down;
  int out_width;
  uint32_t* out;
  size_t stride;
};

// Output rows [from, to): every screen row under one is spread across the
// output columns, then added in with that row's share.
void reduce_rows(const Job& job, int from, int to) {
  std::vector<float> sum(static_cast<size_t>(job.out_width) * 3);
  std::vector<float> line(sum.size());
  for (int j = from; j < to; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const int rows = job.down.count(j);
    for (int k = 0; k < rows; ++k) {
      const uint8_t* row = job.screen.pixels.data() +
                           static_cast<size_t>(job.down.first[j] + k) * job.screen.width;
      const float row_share = job.down.share[job.down.start[j] + k];
      for (int i = 0; i < job.out_width; ++i) {
        const uint8_t* from_pixel = row + job.across.first[i];
        const float* share = job.across.share.data() + job.across.start[i];
        float r = 0, g = 0, b = 0;
        for (int n = job.across.count(i), m = 0; m < n; ++m) {
          const float* c = job.colour[from_pixel[m] & 15];
          r += share[m] * c[0];
          g += share[m] * c[1];
          b += share[m] * c[2];
        }
        sum[3 * i] += row_share * r;
        sum[3 * i + 1] += row_share * g;
        sum[3 * i + 2] += row_share * b;
      }
    }
    uint32_t* out = job.out + static_cast<size_t>(j) * job.stride;
    for (int i = 0; i < job.out_width; ++i) {
      auto level = [&](int c) {
        return static_cast<uint32_t>(std::clamp(sum[3 * i + c] + 0.5f, 0.0f, 255.0f));
      };
      out[i] = level(0) << 16 | level(1) << 8 | level(2);
    }
  }
}

}  // namespace

void reduce_area(const Screen& screen, const uint32_t (&palette)[16], SourceRect source,
                 int out_width, int out_height, uint32_t* out, size_t stride) {
  if (out_width <= 0 || out_height <= 0)
    return;
  Job job{screen, {}, taps_for(source.left, source.width, out_width, screen.width),
          taps_for(source.top, source.height, out_height, screen.height), out_width, out,
          stride};
  for (int c = 0; c < 16; ++c)
    for (int channel = 0; channel < 3; ++channel)
      job.colour[c][channel] = static_cast<float>(palette[c] >> (16 - 8 * channel) & 0xFF);

  const double work =
      static_cast<double>(job.across.share.size()) * static_cast<double>(job.down.share.size());
  unsigned threads = work < kWorkForThreads ? 1 : std::min(std::thread::hardware_concurrency(),
                                                           kMostThreads);
  threads = std::clamp(threads, 1u, static_cast<unsigned>(out_height));
  std::vector<std::thread> helpers;
  const auto part = [&](unsigned t) { return static_cast<int>(int64_t{out_height} * t / threads); };
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(reduce_rows, std::cref(job), part(t), part(t + 1));
    } catch (const std::exception&) {  // no thread, or no memory for one: done here instead
      reduce_rows(job, part(t), part(t + 1));
    }
  }
  reduce_rows(job, 0, part(1));
  for (std::thread& helper : helpers)
    helper.join();
}

std::vector<uint32_t> reduce_area(const Screen& screen, const uint32_t (&palette)[16],
                                  int out_width, int out_height) {
  std::vector<uint32_t> out(static_cast<size_t>(std::max(out_width, 0)) * std::max(out_height, 0));
  reduce_area(screen, palette,
              {0, 0, static_cast<double>(screen.width), static_cast<double>(screen.height)},
              out_width, out_height, out.data(), static_cast<size_t>(std::max(out_width, 0)));
  return out;
}
