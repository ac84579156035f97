#pragma once

// The direction of a run; the value is the tag of the sync button that starts it.
enum class SyncDirection : int {
    LeftToRight = 0,     // BtnLR
    LeftToRightBack = 1, // BtnLRL: left to right, then right to left
    RightToLeft = 2,     // BtnRL
};
