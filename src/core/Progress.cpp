/*
 * Turns a row's position into the percentage that progress callbacks receive.
 */
#include "core/Progress.h"

namespace vtl {

int progressPercent(int row, int firstRow, int rows) {
    return static_cast<int>((row - firstRow + 1) * (100.0 / (rows - 1 + 0.5)));
}

}  // namespace vtl
