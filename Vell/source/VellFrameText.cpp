// VellFrameText: text frames (plain, marked-up and the fps counter) with the markup parser and the line
// breaking and layout of marked-up text.
#include "Vell/VellFrameText.h"

#include <algorithm>
#include <cstdint>

#include "Vell/Base.h"
#include "Vell/Font.h"
#include "Vell/System.h"
#include "Vell/Utils.h"
#include "Vell/VellWindow.h"

// --- Helpers ---

namespace {

// ParseTag and ParseNext return one of these: kPlain for a character with no tag before it,
// kStyleChanged when one or more tags came before the character and a new renderer was taken, and
// kMarkupError, which stops the whole parse.
constexpr int kPlain = 0, kStyleChanged = 1, kMarkupError = 2;

// Only lowercase a to f count, so an uppercase color or font digit ends the run early and the
// digit count or handle check then fails.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The run of bytes from pos that pass the test; pos moves past it.
template <typename Test>
std::string TakeRun(const std::string& text, int* pos, Test test) {
  // If the first byte already fails the test, the result is empty and pos stays put.
  int start = *pos;
  while (*pos < int(text.size()) && test(text[*pos])) ++*pos;
  return text.substr(start, *pos - start);
}

// Frames alive, for statistics.
int gLiveTextFrames = 0;
int gLiveFancyTextFrames = 0;

// The caller gets one reference from AddRef and must Release it; RendererStack does this for every
// renderer taken while parsing.
TextRenderer* TakeRenderer(const TextStyle& style) {
  return style.font->AddRef(GetTextPixelSize(style.size), style.flags);
}

}  // namespace

// The text size is a fraction of the window height: with a 600 pixel window, a size of 0.05 gives
// 30 pixels. Without a window the result is 0, and it never goes above kMaxTextPixelSize.
int GetTextPixelSize(float size) {
  VellWindow* window = GetWindow();
  double pixels = double(window ? window->GetHeight() : 0) * double(size);
  // Also refuses NaN; a float beyond int would be undefined to convert.
  if (!(pixels > 0)) return 0;
  return pixels >= kMaxTextPixelSize ? kMaxTextPixelSize : int(pixels);
}

// --- TextFrame ---

TextFrame::TextFrame(const std::string& text, const TextStyle& style)
    : text_(text), color_(style.color), size_(style.size), font_(style.font), flags_(style.flags) {
  ASSERT(style.font != 0);
  gLiveTextFrames++;
}

TextFrame::~TextFrame() {
  gLiveTextFrames--;
  // Releases the one reference that RecomputeSize holds.
  if (renderer_) renderer_->Release();
}

// Nothing is drawn until RecomputeSize has given the frame a renderer.
void TextFrame::Render() const {
  if (renderer_ && !text_.empty()) renderer_->Print(GetX(), GetY(), text_, color_, &batch_);
}

void TextFrame::SetText(const std::string& text) {
  // Equal text returns early, so the size is not marked dirty and no new measure is made.
  if (text == text_) return;
  text_ = text;
  DirtySize();
}

void TextFrame::SetTextSize(float size) {
  size_ = size;
  DirtySize();
}

// Color plays no part in the measured size, so it does not call DirtySize.
void TextFrame::SetColor(const Color& color) { color_ = color; }

void TextFrame::RecomputeSize(int, int) {
  // The new reference comes first, so an unchanged size keeps its glyphs rather than rebuilding them.
  TextRenderer* renderer = font_ ? font_->AddRef(GetTextPixelSize(size_), flags_) : nullptr;
  if (renderer_) renderer_->Release();
  renderer_ = renderer;
  if (renderer_) {
    width_ = renderer_->GetTextWidth(text_, true, true);
    // Ascent plus descent plus one row: an ascent of 20 and a descent of 5 give a height of 26.
    height_ = renderer_->GetAscent() + renderer_->GetDescent() + 1;
  } else {
    width_ = height_ = 0;
  }
}

// --- FancyTextFrame ---

struct FancyTextFrame::ParseState {
  // A byte index into the text being parsed, kept just past what has been read.
  int pos = 0;
  float horz_justify = 0;
  TextStyle style;
  // Matches style only after RendererStack::Take; before that it is null or left over from an
  // older style.
  TextRenderer* renderer = nullptr;
};

// Holds every renderer taken during one RecomputeSize pass and releases each when the pass ends,
// so styles seen while breaking lines stay built for the runs that follow.
class FancyTextFrame::RendererStack {
 public:
  RendererStack() = default;
  RendererStack(const RendererStack&) = delete;
  RendererStack& operator=(const RendererStack&) = delete;
  ~RendererStack() {
    for (TextRenderer* renderer : renderers_) renderer->Release();
  }
  // A renderer for the state's style, held until the stack goes.
  void Take(ParseState* state) {
    state->renderer = TakeRenderer(state->style);
    renderers_.push_back(state->renderer);
  }

 private:
  std::vector<TextRenderer*> renderers_;
};

// By default soft returns are added and each line is centred (0.5).
FancyTextFrame::FancyTextFrame(const std::string& text, const TextStyle& style)
    : FancyTextFrame(text, true, 0.5f, style) {}

FancyTextFrame::FancyTextFrame(const std::string& text, bool add_soft_returns, float horz_justify,
                               const TextStyle& style)
    : text_(text), horz_justify_(horz_justify), base_style_(style), add_soft_returns_(add_soft_returns) {
  ASSERT(style.font != 0);
  gLiveFancyTextFrames++;
}

FancyTextFrame::~FancyTextFrame() { gLiveFancyTextFrames--; }

int GetNumTextFrames() { return gLiveTextFrames; }
int GetNumFancyTextFrames() { return gLiveFancyTextFrames; }

void FancyTextFrame::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  DirtySize();
}

const TextFrame* FancyTextFrame::GetRun(int row, int index) const {
  // row and index must name a run from the last layout; neither is checked.
  return static_cast<const TextFrame*>(GetChild(row_positions_[row][index].id));
}

void FancyTextFrame::SetPosition(int screen_x, int screen_y, int clip_x1, int clip_y1, int clip_x2, int clip_y2) {
  VellFrame::SetPosition(screen_x, screen_y, clip_x1, clip_y1, clip_x2, clip_y2);
  // Each run is placed at the frame's screen position plus its layout offset, and all runs share
  // the frame's clip rectangle.
  for (const std::vector<RunPosition>& row : row_positions_)
    for (const RunPosition& run : row)
      GetChild(run.id)->SetPosition(screen_x + run.x, screen_y + run.y, clip_x1, clip_y1, clip_x2, clip_y2);
}

FancyTextFrame::ParseState FancyTextFrame::InitialState(RendererStack* stack) const {
  ParseState state;
  state.horz_justify = horz_justify_;
  state.style = base_style_;
  stack->Take(&state);
  return state;
}

// One tag, from its opening tag byte at state->pos to its closing one.
int FancyTextFrame::ParseTag(const std::string& text, ParseState* state) const {
  const int size = int(text.size());
  int& pos = state->pos;
  // Skips the opening tag byte.
  pos++;
  for (;;) {
    // A tag with no closing byte is an error.
    if (pos >= size) return kMarkupError;
    char command = text[pos++];
    switch (command) {
      case kMarkupTag:
        return kPlain;
      case 'B':
        state->style.flags |= kFontBold;
        break;
      case 'I':
        state->style.flags |= kFontItalic;
        break;
      case 'U':
        state->style.flags |= kFontUnderline;
        break;
      case '/': {
        char flag = pos < size ? text[pos++] : 0;
        if (flag == 'B') {
          state->style.flags &= ~kFontBold;
        } else if (flag == 'I') {
          state->style.flags &= ~kFontItalic;
        } else if (flag == 'U') {
          state->style.flags &= ~kFontUnderline;
        } else {
          return kMarkupError;
        }
        break;
      }
      case 'C': {
        std::string digits = TakeRun(text, &pos, IsHexDigit);
        if (digits.size() != 6 && digits.size() != 8) return kMarkupError;
        float channels[4] = {0, 0, 0, 1};
        // Each pair of digits is one channel out of 255, and alpha stays 1 unless 8 digits are
        // given: "ff8000" gives 1, about 0.502, 0 and 1.
        for (size_t i = 0; i < digits.size() / 2; i++) channels[i] = float(ToInt(digits.substr(2 * i, 2), 16)) / 255;
        state->style.color = Color(channels[0], channels[1], channels[2], channels[3]);
        break;
      }
      case 'F': {
        // A handle naming a live font, never an address: text from scripts cannot point the renderer anywhere.
        void* value = nullptr;
        if (!ToPointer(TakeRun(text, &pos, IsHexDigit), &value)) return kMarkupError;
        uintptr_t handle = reinterpret_cast<uintptr_t>(value);
        // A handle wider than 32 bits is refused before it is narrowed, so it cannot wrap round to
        // a different handle.
        Font* font = handle <= UINT32_MAX ? Font::FromHandle(uint32_t(handle)) : nullptr;
        if (!font) return kMarkupError;
        state->style.font = font;
        break;
      }
      case 'J':
      case 'S': {
        float number;
        if (!ToFloat(TakeRun(text, &pos, IsNumberChar), &number)) return kMarkupError;
        if (command == 'J') {
          state->horz_justify = number;
        } else {
          // With a base size of 0.04, S1.5 gives 0.06 each time it is used; sizes do not compound.
          state->style.size = number * base_style_.size;  // relative to the base, not the current size
        }
        break;
      }
      default:
        return kMarkupError;
    }
  }
}

int FancyTextFrame::ParseNext(const std::string& text, ParseState* state, RendererStack* stack, char* c) const {
  const int size = int(text.size());
  int& pos = state->pos;
  if (pos >= size || text[pos] != kMarkupTag) {
    *c = pos < size ? text[pos++] : 0;
    return kPlain;
  }
  // Tags that follow each other are merged, so they take a single renderer between them.
  while (pos < size && text[pos] == kMarkupTag)
    if (ParseTag(text, state) == kMarkupError) return kMarkupError;
  *c = pos < size ? text[pos++] : 0;
  stack->Take(state);
  return kStyleChanged;
}

bool FancyTextFrame::BreakLines(int rec_width, RendererStack* stack, std::string* working, int* num_lines) const {
  // Without soft returns the text is kept as it is, and only newlines count: "a\nb" gives 2 lines.
  if (!add_soft_returns_) {
    *working = text_;
    *num_lines = int(std::count(text_.begin(), text_.end(), '\n')) + 1;
    return true;
  }
  const int size = int(text_.size());
  ParseState s;
  s.horz_justify = horz_justify_;
  s.style = base_style_;
  working->clear();
  *num_lines = 0;
  // Each pass makes one output line. s carries the style across lines, because the tags are copied
  // into working as they stand.
  for (bool last = false; !last;) {
    stack->Take(&s);
    const int line_start = s.pos;
    int width = 0;
    // Both start at the line start, so a pos beyond line_start later means a break point was
    // found.
    ParseState last_space = s, last_hyphen = s;
    bool must_break = false;
    for (;;) {
      // t reads one character ahead; s moves to it only once the character fits.
      ParseState t = s;
      char c;
      if (ParseNext(text_, &t, stack, &c) == kMarkupError) return false;
      if (c == 0 || c == '\n') {
        // Taking t also takes a hard newline, so the copied text at 281 keeps it.
        s = t;
        last = c == 0;
        break;
      }
      // Records the state before the space, so a break there leaves the space out of the line.
      if (c == ' ') last_space = s;
      if (width + t.renderer->GetCharWidth('-', false, true) <= rec_width) last_hyphen = t;
      if (width + t.renderer->GetCharWidth(c, width == 0, true) > rec_width) {
        // A line that cannot hold its first character holds it anyway, with any tags before it.
        if (s.pos == line_start) s = t;
        must_break = true;
        break;
      }
      width += t.renderer->GetCharWidth(c, width == 0, false);
      s = t;
    }
    // A break goes at the last space if there is one, else at the last hyphen point, else right
    // before the character that overflowed.
    if (!must_break) {
      working->append(text_, line_start, s.pos - line_start);
    } else if (last_space.pos > line_start) {
      working->append(text_, line_start, last_space.pos - line_start);
      working->push_back('\n');
      s = last_space;
      while (s.pos < size && text_[s.pos] == ' ') s.pos++;
    } else if (last_hyphen.pos > line_start) {
      working->append(text_, line_start, last_hyphen.pos - line_start);
      working->append("-\n");
      s = last_hyphen;
    } else {
      // No space or hyphen point: the word is cut, and the overflowing character begins the next
      // line.
      working->append(text_, line_start, s.pos - line_start);
      working->push_back('\n');
    }
    // A break that used up the text ends it, rather than leaving an empty line below.
    if (must_break) last = s.pos >= size;
    ++*num_lines;
  }
  return true;
}

bool FancyTextFrame::MakeRuns(const std::string& working, int num_lines, RendererStack* stack,
                              std::vector<std::vector<TextFrame*>>* lines, std::vector<float>* justify) const {
  // Parses working from the start, so the style goes on from line to line just as it did in
  // BreakLines.
  ParseState p = InitialState(stack);
  std::string run;
  for (int line = 0; line < num_lines; line++) {
    lines->emplace_back();
    justify->push_back(0);
    bool has_char = false;
    for (;;) {
      // Keeps the style from before the tags, so the run being closed keeps the style of its own
      // characters.
      ParseState t = p;
      char c;
      int result = ParseNext(working, &p, stack, &c);
      if (result == kMarkupError) return false;
      bool line_end = c == 0 || c == '\n';
      if (line_end || result == kStyleChanged) {
        // An empty line still gets one empty run, which gives it a height; an empty run at a style
        // change is skipped.
        if (!run.empty() || line_end) lines->back().push_back(new TextFrame(run, t.style));
        run.clear();
        if (line_end) break;
      }
      run.push_back(c);
      if (!has_char) {
        has_char = true;
        // A line's justification is read after its first character, so a J tag at the start of a
        // line applies to it. A line with no characters keeps 0.
        justify->back() = p.horz_justify;
      }
    }
  }
  return true;
}

void FancyTextFrame::LayOut(std::vector<std::vector<TextFrame*>>& lines, const std::vector<float>& justify,
                            int rec_width, int rec_height) {
  struct LineMetrics {
    int width = 0, ascent = 0;
    std::vector<int> run_widths;
  };
  // The first pass measures every line and makes width_ the widest; the second places the runs,
  // since centring needs that width.
  std::vector<LineMetrics> metrics(lines.size());
  width_ = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    row_positions_.emplace_back();
    LineMetrics& line = metrics[i];
    for (size_t j = 0; j < lines[i].size(); j++) {
      TextFrame* run = lines[i][j];
      row_positions_.back().push_back({AddChild(run), 0, 0});
      // Gives the run its renderer, which is read on the next line.
      run->UpdateSize(rec_width, rec_height);
      const TextRenderer* renderer = run->GetRenderer();
      int width = renderer->GetTextWidth(run->GetText(), j == 0, j + 1 == lines[i].size());
      line.run_widths.push_back(width);
      line.width += width;
      // The line's baseline uses the tallest ascent: runs with ascents 20 and 12 have y offsets of
      // 0 and 8.
      line.ascent = j == 0 ? renderer->GetAscent() : std::max(line.ascent, renderer->GetAscent());
    }
    width_ = std::max(width_, line.width);
  }
  int y = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    const LineMetrics& line = metrics[i];
    // Justification is a fraction of the free width; beyond 0 to 1 a line would leave the frame.
    int x = int(float(width_ - line.width) * std::clamp(justify[i], 0.0f, 1.0f));
    int bottom = y;
    for (size_t j = 0; j < lines[i].size(); j++) {
      const TextRenderer* renderer = lines[i][j]->GetRenderer();
      RunPosition& place = row_positions_[i][j];
      place.x = x;
      place.y = y + line.ascent - renderer->GetAscent();
      x += line.run_widths[j];
      bottom = std::max(bottom, place.y + renderer->GetAscent() + 1 + renderer->GetDescent());
    }
    // The next line starts below the lowest run of this one.
    y = bottom;
  }
  height_ = y;
}

void FancyTextFrame::RecomputeSize(int rec_width, int rec_height) {
  RendererStack stack;
  std::string working;
  int num_lines = 0;
  std::vector<std::vector<TextFrame*>> lines;
  std::vector<float> justify;
  // MakeRuns runs only if BreakLines parsed the text without error.
  bool parsed = BreakLines(rec_width, &stack, &working, &num_lines) &&
                MakeRuns(working, num_lines, &stack, &lines, &justify);
  // The old runs go only now, so new runs of an unchanged style share their glyphs instead of rebuilding them.
  ClearChildren();
  row_positions_.clear();
  width_ = height_ = 0;
  if (!parsed) {
    // A markup error shows nothing until the text changes.
    for (std::vector<TextFrame*>& line : lines)
      for (TextFrame* run : line) delete run;
    return;
  }
  LayOut(lines, justify, rec_width, rec_height);
}

// --- FpsFrame ---

namespace {

// Shows "0.00 fps" when there is no system.
std::string FpsText() { return Format("%.2f fps", GetSystem() ? GetSystem()->GetFps() : 0.0f); }

}  // namespace

FpsFrame::FpsFrame(const TextStyle& style) { SetChild(new TextFrame(FpsText(), style)); }

// Called once per step; SetText returns early when the rounded value has not changed, so no new
// layout is made.
void FpsFrame::Think(int) { Text()->SetText(FpsText()); }

const std::string& FpsFrame::GetText() const { return Text()->GetText(); }
