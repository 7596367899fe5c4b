// parse_baseline FILE: the plainest fast reading of a grid file, for a
// measure to hold zelto's whole run against: one thread reads the file in
// blocks and parses every number with std::from_chars into a store of
// floats, then prints their count and sum.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parse_baseline FILE\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr size_t kBlock = 1 << 20;
  std::string buffer(2 * kBlock, '\0');
  std::vector<float> store;
  size_t kept = 0;  // a number cut by the block's end, moved to the front
  for (;;) {
    ssize_t got = read(fd, buffer.data() + kept, kBlock);
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    const char* p = buffer.data();
    const char* end = p + kept + got;
    // In a block that is not the last, the text after its last blank waits.
    const char* stop = end;
    if (got > 0)
      while (stop > p && stop[-1] != ' ' && stop[-1] != '\n' && stop[-1] != '\r') --stop;
    for (;;) {
      while (p < stop && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
      if (p >= stop) break;
      float v;
      auto [next, ec] = std::from_chars(p, stop, v);
      if (ec != std::errc()) {
        ++p;
        continue;
      }
      store.push_back(v);
      // The header's two numbers tell how many values follow.
      if (store.size() == 2 && store[0] >= 1 && store[1] >= 1)
        store.reserve(2 + static_cast<size_t>(store[0]) * static_cast<size_t>(store[1]));
      p = next;
    }
    kept = static_cast<size_t>(end - stop);
    std::memmove(buffer.data(), stop, kept);
    if (got == 0) break;
  }
  close(fd);
  // The header's two numbers are values here too.
  double sum = 0;
  for (float v : store) sum += v;
  std::printf("%zu numbers, sum %.17g\n", store.size(), sum);
  return 0;
}
