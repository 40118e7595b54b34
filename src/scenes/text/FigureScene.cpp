#include "screen/Services.h"

namespace gw {

void FigureScene() {}

}  // namespace gw
