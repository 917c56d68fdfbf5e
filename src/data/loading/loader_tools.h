// What both ways of loading work with. ChartLoading owns or borrows all of it.
#pragma once

namespace morvane {

class BarGuard;
class ChartDiagnostics;
class ChartFeed;
class Clock;
class LoadingEvents;
class PanelRenderer;
class PanelSlots;
class Scheduler;
class Settings;

struct LoaderTools {
    ChartFeed& feed;
    PanelSlots& slots;
    PanelRenderer& renderer;
    const BarGuard& guard;
    LoadingEvents& events;
    ChartDiagnostics& diagnostics;
    const Settings& settings;
    const Clock& clock;
    Scheduler& scheduler;
};

} // namespace morvane
