// The game executable: hands the engine the game's title, main font and window size.
#include "core.h"

int main(int argc, char** argv) { return EngineMain("Ovrel Tamsk", "pallit.ttf", 1024, 768, argc, argv); }
