// The layout rule: how a child follows its parent's client area when that area
// changes size. Pure arithmetic, kept apart from the widgets so it can be
// checked on its own.
#pragma once

namespace gui::detail {

enum EdgeMode : int { EdgeFree = 0, EdgeAligned = 1, EdgeRelative = 2 };

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

struct Anchoring {
    int left = EdgeFree, right = EdgeFree, top = EdgeFree, bottom = EdgeFree;
    Box reference;       // the child's rectangle when the reference was taken
    int parentWidth = 0; // the parent's client size at that moment
    int parentHeight = 0;
};

// Where the child goes when its parent's client area is width x height.
// Per axis: both edges anchored (aligned or relative) stretch the child; one
// anchored edge keeps the size and follows that edge; both free keep the size
// and the centre's relative position.
Box ApplyLayout(const Anchoring& anchors, int width, int height);

} // namespace gui::detail
