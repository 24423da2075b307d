// The game executable: hands the engine the game's title, main font and window size.
#include <cstdio>

int main(int, char**) {
  fprintf(stderr, "ovrel: the engine loop is not built yet; nothing to run.\n");
  return 1;
}
