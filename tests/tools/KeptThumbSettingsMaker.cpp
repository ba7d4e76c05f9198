// The maker of the thumbnail appearance window, which RegisterTools sets,
// kept across the tools' tests.

#include "../TestSupport.h"

#include <Source/tools/ThumbSettingsLink.h>

namespace {

// Tests start with the plain holder. The maker cannot be read back, and
// asking it for a window would need the globals that the test has freed, so
// the plain holder is put back unasked.
[[maybe_unused]] const bool kept = KeepGlobal("the thumbnail appearance maker", [] {
    return GlobalCheck([] {
        SetThumbSettingsMaker(nullptr);
        return false;
    });
});

} // namespace
