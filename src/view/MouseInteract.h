#pragma once

namespace vtl {

// Mouse modes of the view; a set is a bit mask with bit n for item n.
enum TMouseInteractItem : int {
    miZoom = 0,
    miScroll = 1,
    miSelect = 2,
    miSelectPolygon = 3,
    miSelectCircle = 4,
    miSelectZoom = 5,
    miSelectMagicWand = 6,
    miSelectLasso = 7
};
using TMouseInteract = unsigned;
constexpr TMouseInteract mi(TMouseInteractItem i) { return 1u << i; }

// The modes in which the mouse shapes a selection (the others zoom and pan).
constexpr TMouseInteract kSelectionModes =
    mi(miSelect) | mi(miSelectPolygon) | mi(miSelectCircle) | mi(miSelectMagicWand);

constexpr bool isSelectionMode(TMouseInteract modes) { return (modes & kSelectionModes) != 0; }

// The modes a view takes when asked for `wanted` while it has `current`: a set
// that adds an item is cut down to the items compatible with the first added
// one, in this order; a set that only removes items is taken as given.
constexpr TMouseInteract combineModes(TMouseInteract current, TMouseInteract wanted) {
    if (!(wanted & ~current)) return wanted;
    const TMouseInteract all = 0xFFu;
    TMouseInteract keep = all;
    if (wanted & mi(miScroll)) keep = mi(miZoom) | mi(miScroll);
    else if (wanted & mi(miSelect)) keep = mi(miZoom) | mi(miSelect);
    else if (wanted & mi(miSelectPolygon)) keep = mi(miSelectPolygon);
    else if (wanted & mi(miSelectCircle)) keep = mi(miZoom) | mi(miSelectCircle);
    else if (wanted & mi(miSelectLasso)) keep = mi(miZoom) | mi(miSelectLasso);
    else if (wanted & mi(miSelectZoom)) keep = mi(miZoom) | mi(miSelectZoom);
    else if (wanted & mi(miZoom)) keep = all & ~(mi(miSelectPolygon) | mi(miSelectMagicWand));
    else if (wanted & mi(miSelectMagicWand)) keep = mi(miSelectMagicWand);
    return wanted & keep;
}

}  // namespace vtl
