#include "LzwSlots.h"

namespace vtl {

void installTiffLzwCoders(LzwSlots& slots) { (void)slots; }

}  // namespace vtl
