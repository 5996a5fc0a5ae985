#include "installer/setup_window_events.h"

#include <cstdint>

#include "installer/install_click.h"
#include "installer/window_commands.h"
#include "installer/window_destroying.h"
#include "installer/window_startup.h"

namespace {

const RtRoutineBinding kSetupWindowRoutines[] = {
    {"OnSetupWindowCreated", [](std::int32_t, std::int32_t) { OnSetupWindowCreated(); }},
    {"OnSetupWindowDestroying", [](std::int32_t, std::int32_t) { OnSetupWindowDestroying(); }},
    {"OnInstallClicked", [](std::int32_t, std::int32_t) { OnInstallClicked(); }},
    {"OnTryNowClicked", [](std::int32_t, std::int32_t) { OnTryNowClicked(); }},
    {"OnBrowseClicked", [](std::int32_t, std::int32_t) { OnBrowseClicked(); }},
    {"OnPublisherLabelClicked",
     [](std::int32_t position, std::int32_t pressed) { OnPublisherLabelClicked(position, pressed); }},
};

}  // namespace

const RtRoutineBinding* SetupWindowRoutines(int& count) {
  count = static_cast<int>(sizeof(kSetupWindowRoutines) / sizeof(kSetupWindowRoutines[0]));
  return kSetupWindowRoutines;
}
