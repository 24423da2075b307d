// floor: the plain-C floor for the side-by-side scenes (bench/vs_peer.sh). Each scene of bench/scenes drawn with
// nothing between the program and GL: an SDL2 window as the engine opens it (1024 x 768, double buffered, the
// same colour, depth and stencil bits, vertical sync off), the engine's default GL state and 2-D projection, and
// the same geometry from the same generator as bench/scenes/common.lua. Immediate mode makes the GL calls the
// scene's script makes; "array" puts everything in client arrays once and draws it with one call per frame.
// Prints "first frame", then after BENCH_WARMUP_MS "fps N" and "cpu M" (processor milliseconds per frame, all
// threads) over BENCH_MS, as the engine's and the peer's harnesses do. Run in a folder holding sprite.png and
// pallit.ttf.
//
//   floor <empty|quads|sprites|text|paragraphs|pictures> [--count=N] [--array] [--depth-bits=N] [--frames=N]
//   (the count is BENCH_COUNT when not given, else the scene's own; --frames ends the run after N frames shown,
//   as the engine's flag does, for counting instructions per frame under valgrind)
#include <SDL.h>
#include <GL/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <malloc.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// ---------------------------------------------------------------------------------------------------------
// The scenes' generator (bench/scenes/common.lua)

int64_t gSeed = 12345;
double Rand() {
  gSeed = gSeed * 16807 % 2147483647;
  return double(gSeed) / 2147483647;
}

struct Square {
  double x, y, r, g, b;
};
std::vector<Square> Squares(int n, int side) {
  std::vector<Square> list(n);
  for (Square& s : list) {
    s.x = std::floor(Rand() * (kWidth - side));
    s.y = std::floor(Rand() * (kHeight - side));
    s.r = Rand();
    s.g = Rand();
    s.b = Rand();
  }
  return list;
}

struct Text {
  std::string text;
  double x, y;
};
std::vector<Text> Strings(int n) {
  std::vector<Text> list(n);
  for (int i = 0; i < n; ++i) {
    // Lua evaluates the arguments left to right.
    int score = int(Rand() * 100000), minutes = int(Rand() * 60), seconds = int(Rand() * 60);
    char text[128];
    std::snprintf(text, sizeof text, "Player %d  score %05d  time %02d:%02d", i + 1, score, minutes, seconds);
    list[i].text = text;
    list[i].x = std::floor(Rand() * (kWidth - 400));
    list[i].y = std::floor(Rand() * (kHeight - 24));
  }
  return list;
}

struct Piece {
  float r, g, b;
  std::string text;
};
struct Paragraph {
  std::vector<Piece> pieces;
  double x, y;
};
std::vector<Paragraph> Paragraphs(int n, int width) {
  static const char* const kWords[] = {"the",  "quick",   "brown",   "fox",  "jumps", "over",   "a",     "lazy",
                                       "dog",  "while",   "seven",   "wizards", "hum", "quietly", "near", "old",
                                       "castle", "walls", "and",     "gold", "coins", "glitter"};
  static const float kColours[4][3] = {{1, 0.3f, 0.3f}, {0.3f, 1, 0.4f}, {0.4f, 0.6f, 1}, {1, 0.9f, 0.2f}};
  std::vector<Paragraph> list(n);
  for (Paragraph& p : list) {
    std::string plain;
    for (int w = 1; w <= 30; ++w) {
      std::string word = std::string(kWords[int(Rand() * 22)]) + (w < 30 ? " " : ".");
      if (w % 5 == 0) {
        if (!plain.empty()) p.pieces.push_back({1, 1, 1, plain});
        plain.clear();
        const float* c = kColours[int(Rand() * 4)];
        p.pieces.push_back({c[0], c[1], c[2], word});
      } else {
        plain += word;
      }
    }
    if (!plain.empty()) p.pieces.push_back({1, 1, 1, plain});
    p.x = std::floor(Rand() * (kWidth - width));
    p.y = std::floor(Rand() * (kHeight - 150));
  }
  return list;
}

// ---------------------------------------------------------------------------------------------------------
// Textures

// A power of two at least 4, as the library pads its textures.
int PadSize(int n) {
  int p = 4;
  while (p < n) p *= 2;
  return p;
}

// sprite.png as the library uploads it: RGBA, padded to powers of two, linear filtering.
GLuint LoadSprite(int* width, int* height, int* padded_width, int* padded_height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, "sprite.png")) {
    std::fprintf(stderr, "floor: cannot read sprite.png\n");
    std::exit(1);
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  *width = int(image.width);
  *height = int(image.height);
  *padded_width = PadSize(*width);
  *padded_height = PadSize(*height);
  std::vector<uint8_t> padded(size_t(*padded_width) * *padded_height * 4, 0);
  for (int y = 0; y < *height; ++y)
    std::memcpy(&padded[size_t(y) * *padded_width * 4], &pixels[size_t(y) * *width * 4], size_t(*width) * 4);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, *padded_width, *padded_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               padded.data());
  return name;
}

// The printable ASCII glyphs of pallit.ttf at the engine's text size in one alpha texture.
struct Glyph {
  float x1, y1, x2, y2;  // quad, relative to the pen on the baseline
  float u1, v1, u2, v2;
  float advance;
};
struct Atlas {
  GLuint texture = 0;
  Glyph glyphs[128] = {};
  float line_height = 0, ascent = 0;
};

Atlas LoadAtlas(int pixel_size) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, "pallit.ttf", 0, &face)) {
    std::fprintf(stderr, "floor: cannot load pallit.ttf\n");
    std::exit(1);
  }
  FT_Set_Pixel_Sizes(face, 0, pixel_size);
  constexpr int kSide = 512;
  std::vector<uint8_t> alpha(kSide * kSide, 0);
  Atlas atlas;
  atlas.ascent = float(face->size->metrics.ascender >> 6);
  atlas.line_height = float(face->size->metrics.height >> 6);
  int pen_x = 1, pen_y = 1, row = 0;
  for (int c = 32; c < 127; ++c) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    int w = int(bitmap.width), h = int(bitmap.rows);
    if (pen_x + w + 1 >= kSide) {
      pen_x = 1;
      pen_y += row + 1;
      row = 0;
    }
    for (int y = 0; y < h; ++y)
      std::memcpy(&alpha[size_t(pen_y + y) * kSide + pen_x], bitmap.buffer + size_t(y) * bitmap.pitch, size_t(w));
    Glyph& g = atlas.glyphs[c];
    g.x1 = float(face->glyph->bitmap_left);
    g.y1 = float(-face->glyph->bitmap_top);
    g.x2 = g.x1 + w;
    g.y2 = g.y1 + h;
    g.u1 = float(pen_x) / kSide;
    g.v1 = float(pen_y) / kSide;
    g.u2 = float(pen_x + w) / kSide;
    g.v2 = float(pen_y + h) / kSide;
    g.advance = float(face->glyph->advance.x >> 6);
    pen_x += w + 1;
    row = std::max(row, h);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  glGenTextures(1, &atlas.texture);
  glBindTexture(GL_TEXTURE_2D, atlas.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kSide, kSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
  return atlas;
}

// ---------------------------------------------------------------------------------------------------------
// Vertices for the array draws and the text scenes

struct Vertices {
  std::vector<float> xy, uv, rgba;
  void Add(float x, float y, float u, float v, float r, float g, float b, float a) {
    xy.insert(xy.end(), {x, y});
    uv.insert(uv.end(), {u, v});
    rgba.insert(rgba.end(), {r, g, b, a});
  }
  // A quad in the window's clockwise order (the window culls the other winding).
  void Quad(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2, float r, float g,
            float b) {
    Add(x1, y1, u1, v1, r, g, b, 1);
    Add(x2, y1, u2, v1, r, g, b, 1);
    Add(x2, y2, u2, v2, r, g, b, 1);
    Add(x1, y2, u1, v2, r, g, b, 1);
  }
  int Count() const { return int(xy.size() / 2); }
};

float TextWidth(const Atlas& atlas, const std::string& text) {
  float width = 0;
  for (unsigned char c : text) width += c < 128 ? atlas.glyphs[c].advance : 0;
  return width;
}

void AddText(const Atlas& atlas, const std::string& text, float x, float y, float r, float g, float b,
             Vertices* out) {
  float pen = x, baseline = y + atlas.ascent;
  for (unsigned char c : text) {
    if (c >= 128) continue;
    const Glyph& glyph = atlas.glyphs[c];
    if (glyph.x2 > glyph.x1)
      out->Quad(pen + glyph.x1, baseline + glyph.y1, pen + glyph.x2, baseline + glyph.y2, glyph.u1, glyph.v1,
                glyph.u2, glyph.v2, r, g, b);
    pen += glyph.advance;
  }
}

// Words wrapped to the width and each line centred, as the paragraph frames lay them out.
void AddParagraph(const Atlas& atlas, const Paragraph& p, float width, Vertices* out) {
  struct Word {
    std::string text;
    float r, g, b;
  };
  std::vector<Word> words;
  for (const Piece& piece : p.pieces) {
    size_t at = 0;
    while (at < piece.text.size()) {
      size_t end = piece.text.find(' ', at);
      end = end == std::string::npos ? piece.text.size() : end + 1;
      words.push_back({piece.text.substr(at, end - at), piece.r, piece.g, piece.b});
      at = end;
    }
  }
  float y = float(p.y);
  for (size_t first = 0; first < words.size();) {
    size_t last = first;
    float line = TextWidth(atlas, words[first].text);
    while (last + 1 < words.size() && line + TextWidth(atlas, words[last + 1].text) <= width)
      line += TextWidth(atlas, words[++last].text);
    float x = float(p.x) + std::floor((width - line) / 2);
    for (size_t i = first; i <= last; ++i) {
      AddText(atlas, words[i].text, x, y, words[i].r, words[i].g, words[i].b, out);
      x += TextWidth(atlas, words[i].text);
    }
    y += atlas.line_height;
    first = last + 1;
  }
}

void DrawArrays(const Vertices& v, bool textured) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, v.xy.data());
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, v.rgba.data());
  if (textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, v.uv.data());
  }
  glDrawArrays(GL_QUADS, 0, v.Count());
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The calls a script makes: a colour for each quad (quads) or whenever it changes, then a texture coordinate and
// a vertex for each corner, all in double precision as the gl table passes them.
void DrawImmediate(const Vertices& v, bool textured, bool colour_per_quad) {
  const float* colour = nullptr;
  glBegin(GL_QUADS);
  for (int i = 0; i < v.Count(); ++i) {
    const float* c = &v.rgba[size_t(i) * 4];
    if (i % 4 == 0 && (colour_per_quad || !colour || !std::equal(c, c + 4, colour))) {
      if (colour_per_quad) glColor3d(c[0], c[1], c[2]);
      else glColor4d(c[0], c[1], c[2], c[3]);
      colour = c;
    }
    if (textured) glTexCoord2d(v.uv[size_t(i) * 2], v.uv[size_t(i) * 2 + 1]);
    glVertex2d(v.xy[size_t(i) * 2], v.xy[size_t(i) * 2 + 1]);
  }
  glEnd();
}

// ---------------------------------------------------------------------------------------------------------
// The window

// SetWindowGlDefaults in the library.
void SetEngineGlDefaults() {
  glEnable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glClearDepth(1);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  const GLfloat black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glHint(GL_FOG_HINT, GL_FASTEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glFrontFace(GL_CW);
  glViewport(0, 0, kWidth, kHeight);
}

void BeginFrame() {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glTranslatef(-1, 1, -1);
  glScalef(2.0f / kWidth, -2.0f / kHeight, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

double EnvMs(const char* name, double fallback) {
  const char* text = std::getenv(name);
  return text ? std::atof(text) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor <empty|quads|sprites|text|paragraphs|pictures> [--count=N] [--array] "
                         "[--depth-bits=N] [--frames=N]\n");
    return 2;
  }
  // malloc's thresholds as the engine sets them: the driver's per-frame buffers would otherwise be mapped and
  // faulted in anew each frame at some counts and not at others, depending on what was freed at start-up.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  const std::string scene = argv[1];
  int count = -1, depth_bits = 16, frame_limit = -1;
  bool array = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--count=", 0) == 0) count = std::atoi(arg.c_str() + 8);
    else if (arg.rfind("--depth-bits=", 0) == 0) depth_bits = std::atoi(arg.c_str() + 13);
    else if (arg.rfind("--frames=", 0) == 0) frame_limit = std::atoi(arg.c_str() + 9);
    else if (arg == "--array") array = true;
    else {
      std::fprintf(stderr, "floor: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (count < 0 && std::getenv("BENCH_COUNT")) count = std::atoi(std::getenv("BENCH_COUNT"));
  if (count < 0) count = scene == "text" ? 1000 : scene == "paragraphs" ? 200 : scene == "pictures" ? 2000 : 10000;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, std::clamp(depth_bits, 0, 32));
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  SetEngineGlDefaults();

  // What each frame draws: plain colour, or textured with the texture matrix the script's SetTexture() sets.
  Vertices vertices;
  bool textured = false;
  GLuint texture = 0;
  float texture_shift_x = 0, texture_shift_y = 0;
  if (scene == "quads") {
    for (const Square& s : Squares(count, 8))
      vertices.Quad(float(s.x), float(s.y), float(s.x + 8), float(s.y + 8), 0, 0, 0, 0, float(s.r), float(s.g),
                    float(s.b));
  } else if (scene == "sprites" || scene == "pictures") {
    int w, h, pw, ph;
    texture = LoadSprite(&w, &h, &pw, &ph);
    textured = true;
    if (scene == "sprites") {
      texture_shift_x = -0.5f / pw;
      texture_shift_y = -0.5f / ph;
    }
    float u = float(w) / pw, v = float(h) / ph;
    for (const Square& s : Squares(count, 24))
      vertices.Quad(float(s.x), float(s.y), float(s.x + w), float(s.y + h), 0, 0, u, v, 1, 1, 1);
  } else if (scene == "text" || scene == "paragraphs") {
    Atlas atlas = LoadAtlas(24);
    texture = atlas.texture;
    textured = true;
    if (scene == "text") {
      for (const Text& t : Strings(count)) AddText(atlas, t.text, float(t.x), float(t.y), 1, 1, 1, &vertices);
    } else {
      for (const Paragraph& p : Paragraphs(count, 300)) AddParagraph(atlas, p, 300, &vertices);
    }
  } else if (scene != "empty") {
    std::fprintf(stderr, "floor: unknown scene %s\n", scene.c_str());
    return 2;
  }

  const double warmup = EnvMs("BENCH_WARMUP_MS", 1000), span = EnvMs("BENCH_MS", 3000);
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  uint64_t last = SDL_GetPerformanceCounter();
  double clock_ms = 0, start = -1;
  std::clock_t cpu_start = 0;
  int frames = 0;
  bool shown = false;
  for (int shown_frames = 0; frame_limit < 0 || shown_frames < frame_limit; ++shown_frames) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) return 0;
    BeginFrame();
    if (textured) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture);
      if (texture_shift_x != 0) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslatef(texture_shift_x, texture_shift_y, 0);
        glMatrixMode(GL_MODELVIEW);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      }
    }
    if (array) DrawArrays(vertices, textured);
    else DrawImmediate(vertices, textured, scene == "quads");
    if (textured) {
      glDisable(GL_TEXTURE_2D);
      if (texture_shift_x != 0) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
      }
    }
    SDL_GL_SwapWindow(window);

    uint64_t now = SDL_GetPerformanceCounter();
    clock_ms += double(now - last) * 1000 / frequency;
    last = now;
    if (!shown) {
      shown = true;
      Say("first frame");
    }
    if (start < 0) {
      if (clock_ms >= warmup) {
        start = clock_ms;
        cpu_start = std::clock();
        frames = 0;
      }
    } else if (++frames, clock_ms - start >= span) {
      char line[64];
      std::snprintf(line, sizeof line, "fps %.2f", frames * 1000 / (clock_ms - start));
      Say(line);
      std::snprintf(line, sizeof line, "cpu %.3f", double(std::clock() - cpu_start) * 1000 / CLOCKS_PER_SEC / frames);
      Say(line);
      break;
    }
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
