// A program on the Vell library alone: one window with one button, run for a few frames; the button is then
// clicked through its own interface. Exit code 0 when the window opened, the button was laid out with its text
// and the click arrived.
//
//   vell_consumer FONT_FILE
#include <cstdio>

#include "Vell/Font.h"
#include "Vell/FrameStyle.h"
#include "Vell/Stream.h"
#include "Vell/System.h"
#include "Vell/VellFrameWidgets.h"
#include "Vell/VellWindow.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: vell_consumer FONT_FILE\n");
    return 2;
  }
  System::Init();
  VellWindow* window = GetWindow();
  window->SetTitle("Vell consumer");
  if (!window->Create(640, 480, false, WindowSettings())) {
    fprintf(stderr, "vell_consumer: the window did not open\n");
    System::ShutDown();
    return 1;
  }
  Font* font = Font::Load(InputStream(argv[1]));
  if (font == nullptr) {
    fprintf(stderr, "vell_consumer: cannot load the font %s\n", argv[1]);
    System::ShutDown();
    return 1;
  }
  InitDefaultFrameStyle(font);

  auto* button = new ButtonWidget("Press me", GetDefaultTextStyle());
  window->AddFrame(button, 0.5f, 0.5f, 0.5f, 0.5f, 0);
  for (int frame = 0; frame < 10 && window->IsCreated(); frame++) GetSystem()->Think();
  const bool laid_out = button->GetWidth() > button->GetText()->GetWidth() && button->GetText()->GetWidth() > 0 &&
                        button->GetHeight() > 0;
  button->GetButton()->SetIsDown(ButtonFrame::kDown);
  button->GetButton()->SetIsDown(ButtonFrame::kUpWithClick);
  const bool clicked = button->GetButton()->WasClicked();
  printf("button %dx%d, text \"%s\" %dx%d, clicked: %s\n", button->GetWidth(), button->GetHeight(),
         button->GetText()->GetText().c_str(), button->GetText()->GetWidth(), button->GetText()->GetHeight(),
         clicked ? "yes" : "no");
  GetSystem()->Think();

  System::ShutDown();
  delete font;
  return laid_out && clicked ? 0 : 1;
}
