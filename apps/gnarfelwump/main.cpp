// gnarfelwump: the demo in a full-screen window.
#include <cstdio>

int main() {
  std::fprintf(stderr, "gnarfelwump: the player is not built yet; use gnarfelwump-render\n");
  return 1;
}
