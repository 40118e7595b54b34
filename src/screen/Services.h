// SPDX-License-Identifier: GPL-2.0-or-later
// Everything a scene may call.
#pragma once

#include "screen/Arrays.h"
#include "screen/Drawing.h"
#include "screen/Keyboard.h"
#include "screen/Modes.h"
#include "screen/Numbers.h"
#include "screen/Palette.h"
#include "screen/RunControl.h"
#include "screen/SceneLoop.h"
#include "screen/Strings.h"
#include "screen/TextOutput.h"
#include "screen/VideoMemory.h"
