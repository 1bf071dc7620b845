/*
 * Defines the DOS layer's single record and resets it, the files layer first.
 */
#include "platform/dos/dos_state.h"

#include "platform/files/files_state.h"

namespace platform {

DosState Dos;

void ResetDosState() {
    ResetFilesState();
    Dos = {};
}

}  // namespace platform
