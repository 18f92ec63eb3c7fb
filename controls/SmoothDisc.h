// An anti-aliased filled disc in the context's fill colour, the pointer and handle of the editors'
// own controls. Small discs are blended pixel by pixel with what lies under them; discs whose box
// is wider or taller than 18 pixels are drawn as the kit's plain ellipse.
#pragma once

class CDrawContext;

void fillSmoothDisc(CDrawContext* context, float x, float y, float radius);
