// FrameStyle: the process-wide default text style and views of the GUI frames.
#pragma once

class Font;

// Builds the default frame style around the main font; the engine calls it once the font is loaded.
void InitDefaultFrameStyle(Font* font);
