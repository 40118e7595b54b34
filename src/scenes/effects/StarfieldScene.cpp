#include "screen/Services.h"

namespace gw {

void StarfieldScene() {}

}  // namespace gw
