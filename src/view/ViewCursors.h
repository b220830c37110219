#pragma once
#include <QCursor>

// The view's 18 cursors, numbered 1778..1795 as the program refers to them.
// They are drawn here rather than loaded, so the numbers are all they share
// with any resource file.
namespace vtl::view {

constexpr int kFirstCursor = 1778;
constexpr int kLastCursor = 1795;

enum ViewCursor : int {
    crZoomOut = 1778,      // ZOOMMENO
    crZoomIn = 1779,       // ZOOMPIU
    crCross = 1780,        // CROCE
    crEraser = 1781,       // GOMMA
    crHand = 1782,         // MANO
    crPen = 1783,          // PENNA
    crCross1 = 1784,       // CROCE1
    crSelect = 1785,       // CROCE3, the default
    crSizeNWSE = 1786,     // MOVE2
    crSizeNS = 1787,       // MOVEY
    crSizeNESW = 1788,     // MOVE1
    crSizeWE = 1789,       // MOVEX
    crMove = 1790,         // MOVE
    crSelectAdd = 1791,    // CROCE3+
    crSelectSub = 1792,    // CROCE3-
    crSelect2 = 1793,      // CROCE2
    crSelect2Add = 1794,   // CROCE2+
    crSelect2Sub = 1795,   // CROCE2-
};

// The cursor of that number; an unknown number gives the arrow.
QCursor cursorFor(int number);

// The window/level tool's cursor: a half-dark disc between the arrows of
// the two drag directions.
QCursor windowLevelCursor();

}  // namespace vtl::view
