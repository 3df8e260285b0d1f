/*
 * Runs the UI-thread calls of the core (restart, save, restore), each under UiEngineLock, and the
 * replay of stored blocks.
 */
#include "EditionCore.h"

namespace lumipane {

void EditionCore::runDeferred() {
    bool bypass = false;
    for (int i = 0; i < deferred.blockCount(); ++i)
        runBlock(guardedEngine, deferred.block(i), bypass);
    // Clearing after the replay keeps a block from running twice.
    deferred.clear();
}

void EditionCore::restart() {
    UiEngineLock lock(guardedEngine);
    guardedEngine.frameResetPending.store(false);
    guardedEngine.framesWritten = 0;
    guardedEngine.framesRead = 0;
    // Raising the generation makes the processing thread drop input it stored before this restart.
    discardDeferredInput(guardedEngine);
}

bool EditionCore::save(SavedState& state) {
    UiEngineLock lock(guardedEngine);
    return state.encode(guardedEngine);
}

bool EditionCore::restore(const SavedState& state) {
    UiEngineLock lock(guardedEngine);
    if (!state.decode(guardedEngine))
        return false;
    discardDeferredInput(guardedEngine);
    return true;
}

} // namespace lumipane
