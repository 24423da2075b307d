// FrameStyle: the default frame style. Placeholder until the text frames bring the style itself.
#include "Vell/FrameStyle.h"

void InitDefaultFrameStyle(Font*) {}
