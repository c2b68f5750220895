// dvs-ctl's preset commands and the ramped set: the preset runner over the
// client with dvs-ctl's policy, its progress on standard error (or as JSON
// lines), the report turned into an exit status.
#pragma once

#include "ctl/linkclient.h"
#include "ctl/options.h"
#include "presets/presetrunner.h"

namespace ctl {

// The exit status for a run's outcome: those of set (74, 75, 76), 79 for an
// alarm, 130 for Ctrl+C or SIGTERM.
int exitStatus(dvs::PresetReport::Outcome outcome);

int runPresets(const CtlOptions &options);
int runApply(const CtlOptions &options);
int runSavePreset(const CtlOptions &options, LinkClient *client);
// set --rate: the set-point ramped from where it stands.
int runRampedSet(const CtlOptions &options, LinkClient *client);

} // namespace ctl
