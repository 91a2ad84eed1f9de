// Records of the layout optimiser that the Job holds.
#pragma once

namespace zuv {

// How -o takes trials from what it remembers of earlier ones
// (driver/trial_memo.h): not at all, as remembered, or as remembered with
// every such trial measured again and compared (debug builds and tests).
enum class TrialMemoUse { off, use, verify };

}  // namespace zuv
