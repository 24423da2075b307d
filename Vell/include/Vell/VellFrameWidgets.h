// VellFrameWidgets: the library's widget frames. Each family has a header of its own; this one includes them all.
#pragma once

#include "Vell/DefaultViews.h"
#include "Vell/VellFrameButtons.h"
#include "Vell/VellFrameDecorations.h"
#include "Vell/VellFrameDialogs.h"
#include "Vell/VellFrameMenus.h"
#include "Vell/VellFramePrompts.h"
#include "Vell/VellFrameScrolling.h"
#include "Vell/VellFrameText.h"
