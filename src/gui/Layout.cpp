#include "Layout.h"

#include <cmath>

namespace gui::detail {

namespace {

// Position of an edge that lay at edge when the parent measured was, now that
// it measures now.
int Edge(int mode, int edge, int was, int now, bool far) {
    if (mode == EdgeRelative && was > 0)
        return static_cast<int>(std::lround(static_cast<double>(edge) * now / was));
    // Aligned (or relative against a parent that had no size): keep the distance
    // to the same edge of the parent.
    return far ? now - (was - edge) : edge;
}

void Axis(int low, int high, int pos, int size, int was, int now, int& outPos, int& outSize) {
    if (low != EdgeFree && high != EdgeFree) {
        int a = Edge(low, pos, was, now, false);
        int b = Edge(high, pos + size, was, now, true);
        outPos = a;
        outSize = b > a ? b - a : 0;
    } else if (low != EdgeFree) {
        outPos = Edge(low, pos, was, now, false);
        outSize = size;
    } else if (high != EdgeFree) {
        outPos = Edge(high, pos + size, was, now, true) - size;
        outSize = size;
    } else {
        outSize = size;
        if (was > 0) {
            double centre = (pos + size / 2.0) * now / was;
            outPos = static_cast<int>(std::lround(centre - size / 2.0));
        } else {
            outPos = pos;
        }
    }
}

} // namespace

Box ApplyLayout(const Anchoring& anchors, int width, int height) {
    Box out;
    const Box& r = anchors.reference;
    Axis(anchors.left, anchors.right, r.x, r.width, anchors.parentWidth, width, out.x, out.width);
    Axis(anchors.top, anchors.bottom, r.y, r.height, anchors.parentHeight, height, out.y,
         out.height);
    return out;
}

} // namespace gui::detail
