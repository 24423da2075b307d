// FrameStyle: the default text style and the view registries.
#include "Vell/FrameStyle.h"

#include <algorithm>
#include <vector>

#include "Vell/Base.h"
#include "Vell/DefaultViews.h"

namespace {

TextStyle& DefaultTextStyle() {
  static TextStyle style(Color(0, 0, 0, 1), kDefaultTextSize, nullptr, 0);
  return style;
}

// Never destroyed: views may still be registered when static destructors run.
std::vector<FrameView*>& Registry(ViewFamily family) {
  static auto* registries = new std::vector<FrameView*>[kNumViewFamilies];
  return registries[static_cast<int>(family)];
}

}  // namespace

TextStyle::TextStyle() : TextStyle(DefaultTextStyle()) {}
TextStyle::TextStyle(const Color& c) : TextStyle(c, DefaultTextStyle().size) {}
TextStyle::TextStyle(const Color& c, float s) : TextStyle(c, s, DefaultTextStyle().font) {}
TextStyle::TextStyle(const Color& c, float s, Font* f) : TextStyle(c, s, f, DefaultTextStyle().flags) {}
TextStyle::TextStyle(const Color& c, float s, Font* f, int fl) : color(c), size(s), font(f), flags(fl) {}

const TextStyle& GetDefaultTextStyle() { return DefaultTextStyle(); }

void InitDefaultFrameStyle(Font* font) {
  ClearFrameStyle();
  DefaultTextStyle() = TextStyle(Color(0, 0, 0, 1), kDefaultTextSize, font, 0);
  MakeDefaultViews(font);
}

void ClearFrameStyle() {
  // The font belongs to the program and may go after this; frames made later fail their font check instead.
  DefaultTextStyle().font = nullptr;
  ForgetDefaultViews();
  for (int i = 0; i < kNumViewFamilies; i++) {
    std::vector<FrameView*>& registry = Registry(static_cast<ViewFamily>(i));
    // Out of the registry first: the view's destructor takes itself out again, finding nothing.
    while (!registry.empty()) {
      FrameView* view = registry.front();
      registry.erase(registry.begin());
      delete view;
    }
  }
}

FrameView::FrameView(ViewFamily family) : family_(family) { Registry(family).push_back(this); }

FrameView::~FrameView() {
  std::vector<FrameView*>& registry = Registry(family_);
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

int GetNumRegisteredViews(ViewFamily family) { return int(Registry(family).size()); }
