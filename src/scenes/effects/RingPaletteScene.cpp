#include "screen/Services.h"

namespace gw {

void RingPaletteScene() {}

}  // namespace gw
