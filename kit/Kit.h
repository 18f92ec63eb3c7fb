// Everything an editor uses of the view kit.
#pragma once

#include "kit/AEffGUIEditor.h"
#include "kit/CBitmap.h"
#include "kit/CControl.h"
#include "kit/CDrawContext.h"
#include "kit/CFrame.h"
#include "kit/COptionMenu.h"
#include "kit/CParamDisplay.h"
#include "kit/CSplashScreen.h"
#include "kit/CView.h"
#include "kit/FontFace.h"
#include "kit/Geometry.h"
#include "kit/WithOffscreen.h"
