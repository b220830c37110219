#include "LzwSlots.h"

namespace vtl {

void installGifLzwCoders(LzwSlots& slots) { (void)slots; }

}  // namespace vtl
