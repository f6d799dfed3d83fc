#pragma once

namespace runtime {

// A point in the window's current units, origin at the top left of the client area, y downwards.
struct PointF {
    float x = 0;
    float y = 0;
};

}
