/*
 * Turns GDAL's flat list of metadata strings into pairs of name and description, then picks one by
 * the dimensions its description states. The index that subdataset_to_show returns is into the
 * list it was given, which subdatasets_in has already rid of nameless entries.
 */
#include "subdatasets.h"

#include <cstdlib>
#include <cstring>
#include <map>

std::vector<Subdataset> subdatasets_in(const char* const* metadata) {
  // Numbered entries, gathered by number: GDAL lists them in order, but the
  // numbers, not the order, say which description goes with which name.
  std::map<long, Subdataset> numbered;
  for (const char* const* entry = metadata; entry && *entry; ++entry) {
    const char* text = *entry;
    constexpr char kPrefix[] = "SUBDATASET_";
    if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0)
      continue;
    char* end = nullptr;
    const long number = std::strtol(text + sizeof kPrefix - 1, &end, 10);
    // strtol leaves `end` at its start where no number follows the prefix.
    if (end == text + sizeof kPrefix - 1)
      continue;
    if (std::strncmp(end, "_NAME=", 6) == 0)
      numbered[number].name = end + 6;
    else if (std::strncmp(end, "_DESC=", 6) == 0)
      numbered[number].description = end + 6;
  }
  std::vector<Subdataset> list;
  // The map is walked by ascending number, so entry 10 comes after entry 2.
  for (auto& [number, subdataset] : numbered)
    if (!subdataset.name.empty())
      list.push_back(std::move(subdataset));
  return list;
}

std::optional<int> described_dimensions(const std::string& description) {
  if (description.empty() || description.front() != '[')
    return std::nullopt;
  int dimensions = 0;
  size_t i = 1;
  for (;;) {
    const size_t digits = i;
    while (i < description.size() && description[i] >= '0' && description[i] <= '9')
      ++i;
    // Each pass needs a digit and then a character after the digits, so "[x3]" and "[3x4" both end
    // here.
    if (i == digits || i == description.size())
      return std::nullopt;
    ++dimensions;
    if (description[i] == ']')
      return dimensions;
    if (description[i] != 'x')
      return std::nullopt;
    ++i;
  }
}

std::optional<size_t> subdataset_to_show(const std::vector<Subdataset>& subdatasets) {
  if (subdatasets.empty())
    return std::nullopt;
  for (size_t i = 0; i < subdatasets.size(); ++i)
    if (described_dimensions(subdatasets[i].description) == 2)
      return i;
  // Descriptions that could not be read also lead here.
  return 0;
}
