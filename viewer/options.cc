/*
 * Turns the command line into an Options value. parse_options walks the words from the front,
 * looks each name up in kOptions and hands its value to that entry's take function, which stores
 * it or returns the reason for refusing it. A refusal does not stop the walk: the first one is
 * kept as the error, while later options and the file are still read. Options without a value have
 * no take function and are handled by name inside parse_options.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "graphics/graph_codes.h"
#include "viewer/read/number_scan.h"
#include "viewer/read/scale_answer.h"

namespace {

// A whole number from `least` to `most`, in decimal digits alone.
std::optional<int> whole(std::string_view text, int least, int most) {
  // from_chars accepts a leading minus, so the first character is tested here to keep to digits
  // alone.
  if (text.empty() || text.front() < '0' || text.front() > '9')
    return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Reading must end at the end of the text: "2.5" stops at the point and is refused. A number too
  // large for int comes back as an error, not as a wrapped value.
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
    return std::nullopt;
  return value;
}

// A real number as the grid file and the scale prompt write one, the whole text.
std::optional<float> real(std::string_view text) {
  float value = 0;
  // The scan takes the longest number at the front, so "1x" gives length 1 of 2 and is refused.
  // Words such as inf and nan do pass, and callers must deal with them.
  if (text.empty() || scan_real(text, &value).length != text.size())
    return std::nullopt;
  return value;
}

// Each option takes its value into the options, or says what is wrong with it.
using Take = const char* (*)(std::string_view value, Options& options);

struct OptionEntry {
  const char* name;  // without the leading --
  Take take;         // nullptr for an option that takes no value
};

const char* take_height(std::string_view value, Options& options) {
  std::optional<float> h = real(value);
  // NaN compares false with both limits, so the finite test is what refuses it.
  if (!h || !std::isfinite(*h) || *h < 0 || *h > kMostHeight)
    return "the height is a number from 0 to 100 (1 as by default)";
  options.height = *h;
  return nullptr;
}

const char* take_from(std::string_view value, Options& options) {
  constexpr struct {
    const char* name;
    Side side;
  } kSides[] = {{"south", Side::kSouth}, {"east", Side::kEast}, {"north", Side::kNorth},
                {"west", Side::kWest}};
  for (const auto& side : kSides)
    if (value == side.name) {
      options.from = side.side;
      return nullptr;
    }
  return "the side is north, east, south or west";
}

// The value must not be empty, as its first character is read at once; parse_options refuses empty
// values before it calls a take function.
const char* take_turn(std::string_view value, Options& options) {
  double degrees = 0;
  // A sign of either kind, once.
  const bool plus = value.front() == '+';
  // from_chars knows no plus sign, so one is stepped over here. That would let "+-3" through as
  // -3, which the test on value[1] below prevents.
  const char* first = value.data() + (plus ? 1 : 0);
  auto [end, error] = std::from_chars(first, value.data() + value.size(), degrees);
  if ((plus && value.size() > 1 && value[1] == '-') || error != std::errc() ||
      end != value.data() + value.size() || !std::isfinite(degrees))
    return "the turn is a number of degrees, 0 from the south, 90 from the east";
  options.turn = degrees;
  return nullptr;
}

const char* take_rows(std::string_view value, Options& options) {
  // A refused value also clears what an earlier --rows had stored.
  options.rows = whole(value, 1, 32767);
  return options.rows ? nullptr : "the rows are a whole number from 1 to 32767";
}

const char* take_scale(std::string_view value, Options& options) {
  std::optional<float> answer = real(value);
  if (!answer || !scale_for_answer(*answer, kLargestScreenSide - 1))
    return "the scale is a number other than 0, of size from 2.94e-39 to 2.25e15";
  options.scale = *answer;
  options.scale_text = value;
  return nullptr;
}

const char* take_device(std::string_view value, Options& options) {
  options.device = value;
  return nullptr;
}

const char* take_size(std::string_view value, Options& options) {
  options.size = value;
  return nullptr;
}

const char* take_format(std::string_view value, Options& options) {
  options.format = value;
  return nullptr;
}

const char* take_band(std::string_view value, Options& options) {
  options.band = whole(value, 1, 2147483647);
  return options.band ? nullptr : "the band is a whole number from 1";
}

// A new entry with nullptr needs its own branch in parse_options, where a valueless name other
// than lines, smooth and help counts as version.
constexpr OptionEntry kOptions[] = {
    {"help", nullptr},         {"version", nullptr},  {"height", take_height},
    {"rows", take_rows},       {"scale", take_scale}, {"device", take_device},
    {"size", take_size},       {"format", take_format}, {"band", take_band},
    {"from", take_from},       {"turn", take_turn},
    {"lines", nullptr},        {"smooth", nullptr},
};

const OptionEntry* entry_named(std::string_view name) {
  for (const OptionEntry& entry : kOptions)
    if (name == entry.name)
      return &entry;
  return nullptr;
}

// A bare "--" is too short to be an option, so it ends the loop in parse_options.
bool is_option(std::string_view word) { return word.size() > 2 && word.starts_with("--"); }

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options options;
  auto refuse = [&](std::string_view word, std::string_view why) {
    if (options.error.empty())
      options.error = std::string(word) + ": " + std::string(why);
  };
  int k = 1;
  for (; k < argc && is_option(argv[k]); ++k) {
    const std::string_view word = argv[k];
    const size_t equals = word.find('=');
    // In "--rows=80" the equals sign is at 6, so the name is the 4 characters from 2 on.
    const std::string_view name = word.substr(2, equals == std::string_view::npos ? word.npos
                                                                                    : equals - 2);
    const OptionEntry* entry = entry_named(name);
    if (!entry) {
      refuse(word, "no such option");
      continue;
    }
    if (!entry->take) {
      if (equals != std::string_view::npos)
        refuse(word, "this option takes no value");
      else if (name == "lines")
        options.lines = true;
      else if (name == "smooth")
        options.smooth = true;
      else if (options.info == Options::Info::kNone)
        options.info = name == "help" ? Options::Info::kHelp : Options::Info::kVersion;
      continue;
    }
    std::string_view value;
    std::string shown(word);
    if (equals != std::string_view::npos) {
      // The split is at the first equals sign, so a value may hold more of them, or begin with two
      // dashes.
      value = word.substr(equals + 1);
    } else if (k + 1 < argc && !std::string_view(argv[k + 1]).starts_with("--")) {
      // Taking the word moves k on, so the loop does not read it again as an option or as the
      // file. A single dash is allowed, which lets "--scale -1" work.
      value = argv[++k];
      shown += " ";
      shown += value;
    } else {
      refuse(word, "a value must follow");
      continue;
    }
    if (value.empty()) {
      refuse(shown, "the value is empty");
      continue;
    }
    if (const char* why = entry->take(value, options))
      refuse(shown, why);
  }
  // Both name where the grid is seen from.
  if (options.from && options.turn)
    refuse("--turn", "--from names the side already: give one of the two");
  // One "--" is stepped over, so that what follows can be a file name even if it looks like an
  // option.
  if (k < argc && std::strcmp(argv[k], "--") == 0)
    ++k;
  if (k < argc)
    options.file = argv[argc - 1];
  return options;
}
