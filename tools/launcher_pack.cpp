#include <cstdio>

int main() {
  std::fprintf(stderr, "launcher-pack: not built yet\n");
  return 2;
}
