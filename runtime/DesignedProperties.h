#pragma once

#include "runtime/Color.h"
#include "runtime/IconImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace runtime {

// How a window looks when the runtime builds it, before any handler runs.
struct DesignedProperties {
    std::string caption;
    ColorValue backColor = 0x00C0C0C0;
    ColorValue foreColor = 0x00000000;
    std::int16_t windowState = 0; // 0 normal, 2 maximised
    std::int16_t borderStyle = 2; // 0 none
    bool keyPreview = false;
    bool showInTaskbar = true;
    std::int16_t startUpPosition = 3; // 3: where the window system puts it
    bool moveable = true;
    // Client area in twips; matters only for a window that is not maximised.
    float left = 0;
    float top = 0;
    float width = 4800;
    float height = 3600;
    // The icon in each size it is drawn in, largest first.
    std::span<const IconImage> icon;
};

}
