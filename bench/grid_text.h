// Grids for the benchmarks: riplo's values at any size, as text and as the
// normalised store.
#pragma once

#include <string>
#include <vector>

// The text of an n x n grid of sin(x*y), x and y from 0 to 1.75 pi, in
// riplo's layout: a value and CR LF per line.
std::string grid_text(int n);

// The same values, rescaled onto 0.05 to 1.05 as the viewer stores them.
std::vector<float> grid_store(int n);

// A file descriptor of an in-memory file holding the text, at its start.
int memory_file(const std::string& text);
