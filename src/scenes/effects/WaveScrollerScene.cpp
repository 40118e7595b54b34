#include "screen/Services.h"

namespace gw {

void WaveScrollerScene() {}

}  // namespace gw
