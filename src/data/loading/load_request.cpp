/*
 * Maps each load reason to a fixed lower-case word, in a switch without a default so that a
 * compiler can warn of an enumerator without a case.
 */
#include "data/loading/load_request.h"

namespace morvane {

QString reason_text(LoadReason reason) {
    switch (reason) {
    case LoadReason::Load:
        return "load";
    case LoadReason::Reload:
        return "reload";
    case LoadReason::ContextChange:
        return "context-change";
    case LoadReason::SourceChange:
        return "source-change";
    case LoadReason::SymbolChangeGuard:
        return "symbol-change-guard";
    case LoadReason::ResetCache:
        return "reset-cache";
    case LoadReason::Lazy:
        return "lazy";
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

} // namespace morvane
