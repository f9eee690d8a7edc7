#pragma once

// What the library holds before the application sends it anything: the application's own defaults,
// so that processes added by a machine definition or a saved simulation look as the application's
// would.

#include "twVornalInterface/vnTypes.h"

namespace Vornal {

// Draw mode "Operation", tool and workpiece shown, target hidden, grey stock of alpha 0.8, pink
// target, the document's tool colours with the tool alpha 0.2.
vnDrawSettings DefaultDrawSettings();
// 24 colours, keys 0 to 23: eight hues repeated three times.
vnColorList DefaultOperationColors();
// 17 colours from -0.2 mm (red) over yellow, green at the centre and cyan to 0.225 mm (blue).
vnColorList DefaultDeviationColors();

} // namespace Vornal
