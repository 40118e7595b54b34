#include "screen/Services.h"

namespace gw {

void FaceScene() {}

}  // namespace gw
