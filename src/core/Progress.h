#pragma once
#include <functional>

namespace vtl {

// Long operations report a percentage 0..100 once per processed row.
using ProgressFn = std::function<void(int percent)>;

// The default formula: trunc((row - first + 1) * (100 / (rows - 1 + 0.5))).
int progressPercent(int row, int firstRow, int rows);

inline void reportProgress(const ProgressFn& fn, int row, int firstRow, int rows) {
    if (fn) fn(progressPercent(row, firstRow, rows));
}

}  // namespace vtl
