// VellFrameWidgets: the library's widget frames. Each family has a header of its own; this one includes them all.
#pragma once

#include "Vell/VellFrameText.h"
