// version: the engine's name and version. A recording replays only on the version that made it, so the version
// changes whenever what the scripts see of a run can change.
#pragma once

constexpr char kEngineName[] = "Zerbo";
constexpr char kEngineVersion[] = "0.1.0";
