// Everything an editor uses of the view kit.
#pragma once

#include "kit/AEffGUIEditor.h"
#include "kit/Bitmap.h"
#include "kit/DrawContext.h"
#include "kit/Font.h"
#include "kit/Frame.h"
#include "kit/Geometry.h"
#include "kit/OptionMenu.h"
#include "kit/SplashScreen.h"
#include "kit/View.h"
#include "kit/WithOffscreen.h"
