// The demo's top level: the opening notice, the seven scenes, the end.
#pragma once

namespace gw {

// Runs the whole demo on the current machine; returns only through EndProgram (an exception).
void RunDemo();

}  // namespace gw
